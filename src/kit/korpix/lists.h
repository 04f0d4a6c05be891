// What each of KORPIX's lists is made from, and the routines that write each list from it: the
// scan of the text and the corpus index both gather these, so that both give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/common/tool.h"
#include "kit/korpix/corpus.h"
#include "kit/korpix/korpix.h"
#include "kit/korpix/scores.h"

namespace korpix {

// Words on each side of a concordance hit that its sort keys can name.
inline constexpr int kHitSide = 5;

// One concordance hit as it is printed: its file and line, and its context as shown.
struct Hit {
  uint32_t file;
  uint64_t line;
  std::string left, word, right;  // valid UTF-8
};
class HitSort;
class CorpusText;
// Writes the hits in the order of their sort keys, each shown from the text around it (a
// chunk's hits' lines raised by lineBase, as HitSort::sorted does); anyWord tells whether the
// text has a word at all.
void writeConcordance(HitSort& hits, const std::vector<uint64_t>& lineBase, bool anyWord,
                      const CorpusText& texts, const Corpus& text, const Options& o,
                      const kit::Sink& out);

// Collocates: per word of m, its frequency left and right of the node within the window and the
// files it occurs there in.
struct Window {
  std::vector<uint64_t> left, right;
  std::vector<FileSet> files;
  uint64_t spanTokens = 0;  // under /SPAN: the tokens of the node's spans, each once
  void grow(size_t n) {
    if (left.size() < n) left.resize(n, 0), right.resize(n, 0), files.resize(n);
  }
};
// Under /SPAN every token of the node's spans counts once: a token two windows share belongs to
// the first hit whose window holds it (it is that hit's right word), and a hit itself counts as
// the left word of the next hit when it lies in that hit's window. Counts the tokens at [lo, hi)
// of ids (words of one file in text order, grown into w) by the hits (positions in ids, in
// order) among all of ids, which must hold every hit whose window reaches [lo, hi).
void countSpan(const uint32_t* ids, const std::vector<size_t>& hits, size_t lo, size_t hi,
               size_t left, size_t right, uint32_t file, Window& w);
// m holds every word with a window frequency (and the node); m.tokens is the text's length.
void writeCollocates(const Merged& m, const Window& all, uint32_t nodeId, const Corpus& text,
                     const Options& o, const kit::Sink& out);
// The node of a collocate list: its hits, as the title names it, and for a pattern the words
// it matched (a line below the title).
struct CollocateNode {
  uint64_t hits = 0;
  std::string shown, matched;
};
void writeCollocates(const Merged& m, const Window& all, const CollocateNode& node,
                     const Corpus& text, const Options& o, const kit::Sink& out);

// Clusters: one row each, sorted by clusterBefore.
struct ClusterRow {
  uint64_t count;
  size_t files, length;
  std::string words;
};
bool clusterBefore(const ClusterRow& a, const ClusterRow& b);
// mustCount: how often the word every cluster must hold occurs (when a word was given).
// note: lines below the title (the words a pattern matched).
void writeClusters(const std::vector<ClusterRow>& rows, uint64_t tokens, uint64_t mustCount,
                   const Corpus& text, const Options& o, const kit::Sink& out,
                   const std::string& note = "");

// Where each word of a text (numbered from 0 through its files, end to end) falls among `parts`
// parts, none holding words of two files: each file with words gets its share of the parts (at
// least one, as equal as its words allow). With more such files than parts, PartPerFile makes
// each file one part (as does parts 0: the parts are the files) and WholeFiles puts several
// whole files in a part, by where each starts.
class PartLayout {
 public:
  enum class Overflow { PartPerFile, WholeFiles };
  PartLayout(const std::vector<uint64_t>& fileWords, size_t parts, Overflow overflow);
  size_t parts() const { return parts_; }
  size_t of(uint64_t at) const;                                  // the part of word `at`
  const std::vector<uint64_t>& sizes() const { return sizes_; }  // each part's words

 private:
  static uint64_t ceilDiv(uint64_t a, uint64_t b);
  std::vector<uint64_t> words_, start_, base_, count_;  // per file
  std::vector<uint64_t> sizes_;
  size_t parts_ = 0;
};

// The columns of a list of words with their dispersion: word, count, per 1000, files, range,
// parts, D (with juilland) and DP.
std::vector<Table::Column> dispersionColumns(bool juilland);
// Refuses a text without words, or with fewer words than the parts of /G.
void partsFit(uint64_t words, const Corpus& text, const Options& o);

// The density plot: each searched word's hits placed in the plot's columns and the parts.
struct DensityCounts {
  uint64_t tokens = 0;
  PartLayout columns, layout;
  std::vector<uint64_t> count;
  std::vector<std::vector<uint64_t>> cols, parts;
  std::vector<FileSet> files;
  std::vector<std::string> labels;  // each searched word as the plot shows it
  size_t filesWithWords;
  std::string note;  // lines below the title: the words the patterns matched
  // fileWords: each file's words; parts: /G's equal parts, 0 for a part a file.
  DensityCounts(size_t targets, int parts, const std::vector<uint64_t>& fileWords);
  void place(size_t target, uint64_t at);  // a hit at word `at` of the text, from 0
};
void writeDensity(const DensityCounts& d, const Corpus& text, const Options& o,
                  const kit::Sink& out);

// Keywords: the reference's words, from a frequency list when it has that form (list) or
// counted in its text.
Merged referenceCounts(Corpus& reference, const Options& o, bool& list);
void writeKeywords(const Merged& t, const Merged& r, bool list, const Corpus& text,
                   const Corpus& reference, const Options& o, const kit::Sink& out);
// The rows of the keyword list: each word considered with its count in the text and in the
// reference (and its files in the text), in any order, then written sorted.
class KeywordRows {
 public:
  KeywordRows(uint64_t textTokens, uint64_t refTokens, const Options& o);
  void consider(std::string_view word, uint64_t a, uint64_t b, uint64_t files);
  void add(KeywordRows&& other);  // the rows another part considered
  void write(bool list, const Corpus& text, const Corpus& reference, const kit::Sink& out);

 private:
  struct Row {
    std::string word;
    uint64_t a, b, files;
    Keyness k;
    int side;  // 1 more frequent in the text, -1 less frequent, 0 the same share in both
  };
  uint64_t textTokens_, refTokens_;
  const Options& o_;
  std::vector<Row> rows_;
};

// The distinct words of consecutive parts of 1,000 words, for the standardised TTR.
class PartCounter {
 public:
  static constexpr size_t kPart = 1000;
  void add(uint64_t wordHash);
  // The words from here on are those of the file `file`: a part never goes on from one file to
  // the next, so the last part of a file, when short, is left out.
  void startFile(size_t file);
  double ratioSum = 0;
  uint64_t parts = 0;
  size_t lastDistinct = 0;  // the distinct words of the part completed last

 private:
  static constexpr size_t kSlots = 4096;
  std::vector<uint64_t> slots_ = std::vector<uint64_t>(kSlots, 0);
  std::vector<size_t> used_;
  size_t words_ = 0;
  size_t file_ = 0;
};
struct VocabCounts {
  uint64_t tokens = 0, types = 0, hapax = 0, dis = 0;
  double ratioSum = 0;  // of the standardised TTR's parts
  uint64_t parts = 0;
};
void writeVocabulary(const VocabCounts& v, const Corpus& text, const Options& o,
                     const kit::Sink& out);

}  // namespace korpix
