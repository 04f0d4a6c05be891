// Hits as places in the text, and what the concordance shows for a place: the corpus's files
// as whole views, the words just before and after a place, and the shown hit. The scan and the
// corpus index both hand places to the one writer, which makes each shown hit through
// shownHit, so both give the same bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/korpix/korpix.h"
#include "kit/korpix/lists.h"

namespace kit {
class MappedInput;
}

namespace korpix {

// A hit: the bytes of a word, or of a phrase from its first word's start to its last word's end,
// in one file of the corpus; its line (from 1) is the line of its first byte.
struct Place {
  uint32_t file;
  uint64_t start, end, line;
};

// Every file of a corpus as one view of its bytes (from where its descriptor stood). A file that
// cannot be mapped (standard input from a pipe or a terminal) is first copied into a temporary
// file in TMPDIR, removed from the directory at once, whose descriptor takes its place.
class CorpusText {
 public:
  explicit CorpusText(Corpus& corpus);
  ~CorpusText();
  std::string_view file(size_t i) const { return views_[i]; }
  // Gives back the pages of [from, to) of a file once they are worked through.
  void release(size_t i, uint64_t from, uint64_t to) const;
  // The bytes of file i from `from` to `to` (within the view), read into buf: the hits shown
  // after the scan are scattered through the text, and reading their bytes maps no pages.
  std::string_view read(size_t i, uint64_t from, uint64_t to, std::string& buf) const;

 private:
  std::vector<std::unique_ptr<kit::MappedInput>> maps_;
  std::vector<std::string_view> views_;
  std::vector<int> fds_;
  std::vector<uint64_t> bases_;  // where each view starts in its file
  std::vector<std::string> names_;
};

// A word of the text: where its bytes are, and the word (UTF-8).
struct TextWord {
  uint64_t start, end;
  std::string word;
};
// The words of text[from, to), which must not cut a word at either end.
void wordsIn(std::string_view text, uint64_t from, uint64_t to, std::vector<TextWord>& out);
// The last k words that end at or before pos, and the first k that start at or after pos, in
// text order (fewer at the ends of the text).
void wordsBefore(std::string_view text, uint64_t pos, size_t k, std::vector<TextWord>& out);
void wordsFrom(std::string_view text, uint64_t pos, size_t k, std::vector<TextWord>& out);
// Where a run of text that may be cut there starts before pos, or ends at or after pos: next to
// a character that is neither a letter, a digit nor a joiner, so no word is cut.
uint64_t cutBefore(std::string_view text, uint64_t pos);
uint64_t cutFrom(std::string_view text, uint64_t pos);

// The display form of a text: valid UTF-8, other bytes as their code page 437 characters, line
// ends (LF or CR LF) and control characters as blanks.
std::string displayForm(std::string_view raw);

// Bytes of text shown on each side of a hit before the columns are cut.
inline constexpr size_t kContextBytes = 400;

// The shown hit of a place: the hit's text and kContextBytes of text on each side (within its
// file), in display form, from a window of the file's bytes that starts at windowStart and
// holds at least the span [from, to) that contextSpan gives.
Hit shownHit(std::string_view window, uint64_t windowStart, uint64_t fileSize, const Place& p);
void contextSpan(const Place& p, uint64_t fileSize, uint64_t& from, uint64_t& to);

}  // namespace korpix
