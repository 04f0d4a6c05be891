// What KORPIX's lists share: the words of a chunk as numbers in a worker's own table with the
// sentence ends between them, the sets of files an item occurs in, the chunks' edges that join
// what a chunk boundary cut, and the tables the lists are written as.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/common/chunks.h"
#include "kit/common/tool.h"
#include "kit/common/word_table.h"
#include "kit/korpix/korpix.h"

namespace korpix {

// A word with its case folded by Unicode's full case folding (STRASSE and straße, ΛΌΓΟΣ and
// λόγος fold alike), for /I.
std::string foldCase(std::string_view w);

// A text as UTF-8: valid UTF-8 as it is, any other byte as its code page 437 character, as the
// kit reads every text.
std::string asUtf8(std::string_view s);
// Whether s (UTF-8) is exactly one word by the kit's word rule.
bool isOneWord(std::string_view s);

// A word as the lists compare it: folded under /I, a form as its headword under /LEMMA.
std::string compared(const Options& o, std::string_view w);
// Whether the lists compare the words as they are written.
bool asWritten(const Options& o);

// The files an item occurs in: nearly always one, so a second file costs a vector only then.
struct FileSet {
  uint32_t first = UINT32_MAX;
  FileSet() = default;
  FileSet(const FileSet& o) : first(o.first), more_(o.more_ ? copy(*o.more_) : nullptr) {}
  FileSet& operator=(const FileSet& o) {
    if (this != &o) first = o.first, more_ = o.more_ ? copy(*o.more_) : nullptr;
    return *this;
  }
  FileSet(FileSet&&) noexcept = default;
  FileSet& operator=(FileSet&&) noexcept = default;
  void add(uint32_t f) {
    if (first == UINT32_MAX) {
      first = f;
    } else if ((more_ ? more_->back() : first) != f) {
      if (!more_) more_ = std::make_unique<std::vector<uint32_t>>();
      more_->push_back(f);
    }
  }
  void merge(const FileSet& o);
  size_t size() const { return first == UINT32_MAX ? 0 : 1 + (more_ ? more_->size() : 0); }
  // The files after the first.
  const std::vector<uint32_t>& more() const { return more_ ? *more_ : kNoMore; }

 private:
  // Most words of a corpus occur in one file: the further files are kept apart, and only then.
  static std::unique_ptr<std::vector<uint32_t>> copy(const std::vector<uint32_t>& v) {
    return std::make_unique<std::vector<uint32_t>>(v);
  }
  static const std::vector<uint32_t> kNoMore;
  std::unique_ptr<std::vector<uint32_t>> more_;
};

// One chunk's words: numbers in the worker's table, a flag after each word that ends a
// sentence, and (when asked for) the hash of each word and where it starts in the chunk.
struct Tokens {
  std::vector<uint32_t> ids;
  std::vector<uint8_t> ends;
  std::vector<uint64_t> hashes;
  std::vector<uint32_t> at;
};

// A worker's own table of words with the count of each. When the words are not compared as
// written (/I), the spellings met are kept beside them, each with its count and its entry in
// the table, so that a list can show each word as the text spells it most often.
struct Vocab {
  kit::WordTable table;
  std::vector<uint64_t> count;
  std::vector<FileSet> files;  // in a worker's table, only as far as the words met when kept
  kit::WordTable spelled;
  std::vector<uint64_t> spelledCount;
  std::vector<uint32_t> spelledAs;    // the entry in table of each spelling
  std::vector<uint64_t> spelledHash;  // the hash of that entry's word
  std::vector<uint8_t> headword;      // per entry (when set): a lemma list's headword, shown so
  uint32_t add(std::string_view w) {
    uint32_t e = table.add(w);
    if (e == count.size()) count.push_back(0), files.emplace_back();
    return e;
  }
  // Adds n of a spelling (h its hash), and its compared form when the spelling is new; returns
  // the spelling's number (its compared entry is spelledAs of it).
  uint32_t addSpelling(std::string_view spelling, uint64_t h, const Options& o, uint64_t n);
};

// Splits a chunk into words (as the lists compare them), adds each to the vocabulary and counts
// it, and keeps what `keep` asks for: each word's file in the vocabulary, the words' hashes, the
// sentence ends (without kSentences every flag is 0), the words themselves (ids and ends), the
// words' offsets in the chunk.
enum Keep : unsigned { kFiles = 1, kHashes = 2, kSentences = 4, kWords = 8, kOffsets = 16 };
void scanChunk(const kit::Chunk& ch, const Options& o, unsigned keep, Vocab& v, Tokens& t);

// The first and last words of a chunk (at most k of each), for what crosses its boundaries.
struct Edge {
  size_t index = 0, file = 0, n = 0;
  unsigned worker = 0;
  std::vector<uint32_t> head, tail;
  std::vector<uint8_t> headEnds, tailEnds;
};
Edge makeEdge(const kit::Chunk& ch, unsigned worker, const Tokens& t, size_t k);

// The words of every worker merged into one table: counts and file sets summed, and for each
// worker the number in the merged table of each of its words.
struct Merged {
  Vocab all;
  std::vector<std::vector<uint32_t>> toGlobal;
  uint64_t tokens = 0;
  // The word a list shows for an entry: the word itself, or (when the words are not compared as
  // written) its most frequent spelling, the first in byte order of equally frequent ones.
  std::string_view shown(uint32_t e) const {
    return best.empty() || best[e] == UINT32_MAX ? all.table.word(e) : all.spelled.word(best[e]);
  }
  void chooseSpellings();      // fills best from all's spellings
  std::vector<uint32_t> best;  // per entry, its spelling in all.spelled
};
Merged mergeVocabs(std::vector<Vocab>& per);
// The same for the words a list needs (wanted[worker][entry] != 0 in some worker), with their
// counts in every worker, and the text's length; every other word maps to kNone.
Merged mergeWanted(std::vector<Vocab>& per, const std::vector<std::vector<uint8_t>>& wanted);

// The edges in text order with their words renumbered into the merged table.
void globalEdges(std::vector<Edge>& edges, const Merged& m);
// The first k words after the edge at i (from the following chunks of the same file), with
// their sentence-end flags.
void wordsAfter(const std::vector<Edge>& edges, size_t i, size_t k, std::vector<uint32_t>& ids,
                std::vector<uint8_t>& ends);

// Opens what a DOS name stands for (a wildcard name: every matching file) as a corpus.
Corpus openCorpus(const std::string& dosName);

// A list written as aligned columns under a title, or as tab-separated values with a header.
class Table {
 public:
  struct Column {
    std::string name;
    bool right;  // numbers are right-aligned
  };
  explicit Table(std::vector<Column> cols) : cols_(std::move(cols)) {}
  void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  size_t size() const { return rows_.size(); }
  // note: lines below the title (not in the tab-separated form).
  void write(const kit::Sink& out, bool tsv, const std::string& title,
             const std::string& note = "") const;

 private:
  std::string fitScreen(std::vector<size_t>& width) const;
  std::vector<Column> cols_;
  std::vector<std::vector<std::string>> rows_;
};

// A title broken at blanks into lines of at most `width` columns, the later ones indented.
std::string wrapped(const std::string& text, size_t width);

// Numbers as the lists show them: counts whole, scores with `decimals` places (all the
// significant digits for tab-separated values), "inf" for an infinite one.
std::string num(uint64_t n);
std::string score(double v, bool tsv, int decimals = 2);
// 1234567 as "1,234,567", for the titles.
std::string grouped(uint64_t n);

}  // namespace korpix
