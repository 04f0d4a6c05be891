// The scan of a query through the text: a chunk's words, with the words just before and after
// it read from the file, pass through a window that holds what a hit and the words around it
// need, and each hit whose first word is in the chunk is handed on with its words. The
// concordance, and the collocates, clusters and density of a word pattern, a phrase or a word
// near, are all made from these hits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/common/chunks.h"
#include "kit/common/word_table.h"
#include "kit/korpix/corpus.h"
#include "kit/korpix/places.h"
#include "kit/korpix/query.h"

namespace korpix {

// A worker's memory of the spellings it has met: which of the query's patterns each matches,
// its folded form, and how often the worker met it in its own chunks.
class SpellingCache {
 public:
  SpellingCache(const Query& q, const Options& o) : q_(&q), o_(&o) {}
  uint32_t of(std::string_view w);
  uint64_t mask(uint32_t e) const { return masks_[e]; }
  std::string_view folded(uint32_t e) const;
  std::string_view word(uint32_t e) const { return table_.word(e); }
  uint32_t size() const { return table_.size(); }
  uint64_t count(uint32_t e) const { return counts_[e]; }
  void countOwn(uint32_t e) { ++counts_[e]; }
  // The one-word alternatives of the query that a spelling matches, by their numbers.
  const std::vector<uint32_t>& singles(uint32_t e);

 private:
  const Query* q_;
  const Options* o_;
  kit::WordTable table_;
  std::vector<uint64_t> masks_, counts_;
  std::vector<size_t> foldAt_;
  std::string folded_;
  std::vector<int32_t> singlesAt_;  // into singles_, or -1 before it is asked for
  std::vector<std::vector<uint32_t>> singles_;
};

// A word of the scan with what the query needs of it.
struct Token {
  uint64_t start, end;
  uint32_t spelling;  // in the worker's SpellingCache
  bool own;           // in the chunk itself, not in the words read around it
  uint64_t ownAt;     // for an own word: how many of the chunk's own words come before it
};

// A hit: the words toks[first .. first + words - 1]; the words around it are in toks too, at
// least as many as the scan was asked to keep (fewer at the ends of the file). line: the line it
// starts on, counted from the chunk's first line as 0 (when the scan counts lines).
struct QueryHit {
  const std::vector<Token>& toks;
  size_t first, words;
  uint64_t line;
};

// What a chunk's scan tells beside its hits.
struct ChunkScanned {
  size_t index = 0, file = 0;
  uint64_t lines = 0;  // line ends in the chunk (when the scan counts lines)
  uint64_t words = 0;  // its own words
};

class QueryScan {
 public:
  // before/after: the words a hit needs on each side of it (beyond its last word); lines:
  // whether to count the lines up to each hit.
  QueryScan(const CorpusText& texts, const Query& q, SpellingCache& cache, size_t before,
            size_t after, bool lines);
  // Scans a chunk, calling f for each hit whose first word lies in it, in text order; counts
  // each own word's spelling in the cache.
  ChunkScanned run(const kit::Chunk& ch, const std::function<void(const QueryHit&)>& f);

 private:
  void push(uint64_t start, uint64_t end, std::string_view word, bool own);
  void compact();
  void decide(size_t i);
  uint64_t lineEnds(uint64_t from, uint64_t to) const;

  const CorpusText& texts_;
  const Query& q_;
  SpellingCache& cache_;
  size_t behind_, ahead_;
  bool sentences_, lines_;
  const std::function<void(const QueryHit&)>* f_ = nullptr;
  std::string_view file_;
  uint32_t fileNo_ = 0;
  std::vector<Token> toks_;
  std::vector<uint64_t> masks_;
  std::vector<uint8_t> ends_;
  size_t decided_ = 0;
  uint64_t own_ = 0;
  uint64_t lineScan_ = 0, lineCount_ = 0;
  uint64_t released_ = 0;  // the pages before it are given back
};

// The workers' spellings as one vocabulary (each counted as often as the workers met it in their
// chunks, compared as the lists compare words); globalOf[w][e] is the merged entry of spelling e
// of worker w.
Merged mergeSpellings(const std::vector<SpellingCache>& caches, const Options& o,
                      std::vector<std::vector<uint32_t>>& globalOf);

// For a list's title: the words a pattern matched, the most frequent first, each with its
// count ("merc* matched mercy 261, mercies 43, merciful 42 and 9 more words"); counts[e] is
// how often entry e of m matched.
std::string matchedWords(const std::string& typed, const Merged& m,
                         const std::vector<uint64_t>& counts);

}  // namespace korpix
