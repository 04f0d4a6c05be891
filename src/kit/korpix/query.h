// What a user searches for: one or more alternatives (joined by commas, or a list file), each a
// word pattern or a phrase of them with open slots, and a word that must be near.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/korpix/pattern.h"

namespace korpix {

struct Options;

// Calls f(item, line) for each item of "a,b,c" (line 0) or of a list file "@LIST", one item a
// line (a byte-order mark skipped, ';' comment lines and empty ones left out); a Failure thrown
// by f for a list's item is told again naming the list and the line.
void forEachItem(const std::string& spec,
                 const std::function<void(std::string_view item, uint64_t line)>& f);
// Throws the failure for a spec that named no item.
[[noreturn]] void noItems(const std::string& spec);

// One place of a phrase: a word pattern, `*` (any one word) or `**` (any 0 to 3 words).
struct Slot {
  enum class Kind { Word, One, Gap } kind = Kind::Word;
  uint32_t pattern = 0;  // for Word: its number in Query::slotPatterns
};

struct Phrase {
  std::vector<Slot> slots;
  std::string typed;
};

class Query {
 public:
  // "word", "a,b,c", "@LIST" (one alternative a line, ';' comments) or a phrase "in * of";
  // throws kit::Failure naming what is malformed (status 2) or a list naming nothing.
  // With wordsOnly, an alternative of more than one word is refused as "not a single word".
  static Query parse(const std::string& spec, const Options& o, bool wordsOnly = false);

  // Bit i of a word's mask: slotPatterns[i] matches it; kAnyWord: one of the one-word
  // alternatives does.
  static constexpr uint64_t kAnyWord = uint64_t{1} << 63;
  static constexpr size_t kMostSlotPatterns = 63;
  uint64_t maskOf(std::string_view comparedWord) const;
  // The one-word alternatives a word matches, by their numbers in singles.
  void singlesMatching(std::string_view comparedWord, std::vector<uint32_t>& out) const;

  // Every alternative is one word pattern (no phrase).
  bool wordsOnly() const { return phrases.empty(); }
  // Every alternative is a plain word, and no word must be near.
  bool plainWordsOnly() const { return phrases.empty() && patterned_.empty() && !nearBit_; }
  // The most words a hit can hold.
  size_t longest() const;
  // The number of words of the shortest hit of an alternative that starts at the first of
  // `avail` tokens (masks[i] each token's mask; ends[i]: a sentence ends after token i, and no
  // hit holds a sentence end), or 0.
  size_t matchAt(const uint64_t* masks, const uint8_t* ends, size_t avail) const;

  // The word that must be near (/NEAR:word:n): its bit in the masks; 0 when there is none.
  void setNear(std::string_view typed, int distance, const Options& o);
  uint64_t nearBit() const { return nearBit_; }
  int nearDistance() const { return nearDistance_; }
  // Whether a hit of the tokens first..last of `size` tokens (their masks and sentence ends as
  // for matchAt) has the near word within the distance, in the same sentence; true when no word
  // must be near.
  bool nearOk(const uint64_t* masks, const uint8_t* ends, size_t size, size_t first,
              size_t last) const;

  // As the user wrote the alternatives, for titles and messages.
  const std::vector<std::string>& typed() const { return typed_; }

  std::vector<WordPattern> singles;       // the one-word alternatives
  std::vector<WordPattern> slotPatterns;  // the words of the phrases, and the near word
  std::vector<Phrase> phrases;            // the alternatives of more than one word

 private:
  void addAlternative(std::string_view typed, const Options& o, bool wordsOnly);
  uint32_t addSlotPattern(std::string_view typed, const Options& o);
  bool matchFrom(const Phrase& p, size_t slot, const uint64_t* masks, const uint8_t* ends,
                 size_t avail, size_t at, size_t& words) const;
  std::unordered_map<std::string, uint32_t> plain_;  // plain one-word alternatives
  std::vector<uint32_t> patterned_;                  // the other one-word alternatives
  std::vector<std::string> typed_;
  uint64_t nearBit_ = 0;
  int nearDistance_ = 0;
};

}  // namespace korpix
