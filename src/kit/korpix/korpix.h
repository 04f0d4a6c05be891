// KORPIX: what a student of a text reaches for after the index and the frequency list: the
// concordance sorted on the words around the hit, collocates with their association scores,
// clusters, keywords against a reference, a density plot and the vocabulary's measures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "kit/common/tool.h"

namespace korpix {

class Query;
class Lemmas;

extern const kit::ToolInfo kInfo;

// What the concordance's hits may hold in memory unless /M says otherwise; beyond it they go to
// sorted runs in TMPDIR.
inline constexpr size_t kConcordanceMemory = size_t{256} << 20;

enum class Mode { Concordance, Collocates, Clusters, Keywords, Density, Vocabulary };

struct Options {
  Mode mode = Mode::Vocabulary;
  bool fold = false;                     // /I: upper and lower case make one word
  bool tsv = false;                      // /T: tab-separated values with a header line
  std::vector<std::string> words;        // the search words (folded under /I)
  int left = 5, right = 5;               // /L:n /R:n, the collocates' window
  bool span = false;                     // /SPAN: the collocates' scores span-adjusted
  uint64_t minFreq = 0;                  // /M:n; 0 takes the mode's own default
  std::string order;                     // /O: the score to sort on, or the concordance's keys
  int minLen = 3, maxLen = 3;            // /N:n or /N:n-m, the clusters' lengths
  double maxP = 0.05;                    // /P:p, the keywords' significance
  int parts = 10;                        // /G:n, the parts for range, D and DP; 0 (/G:F): the files
  bool wordList = false;                 // /W: /V lists every word with its range and DP
  std::shared_ptr<const Query> query;    // what /S searches for
  size_t memory = kConcordanceMemory;    // /M:size for /S: what its hits may hold in memory
  std::shared_ptr<const Lemmas> lemmas;  // /LEMMA:list: each form counted as its headword
  std::shared_ptr<const std::unordered_set<std::string>> stop;  // /STOP:list, as compared
};

// The text: one descriptor per file, read one after another as one corpus, and the names the
// lists show for the files.
struct Corpus {
  std::vector<int> fds;
  std::vector<std::string> names;
  std::string shownName;           // as the user named it
  std::vector<std::string> paths;  // the files' host paths
};

// Each mode writes its list to the sink; a word not found, an empty text or the like throws
// kit::Failure before anything is written.
void concordance(Corpus& text, const Options& o, const kit::Sink& out);
void collocates(Corpus& text, const Options& o, const kit::Sink& out);
void clusters(Corpus& text, const Options& o, const kit::Sink& out);
void keywords(Corpus& text, Corpus& reference, const Options& o, const kit::Sink& out);
void density(Corpus& text, const Options& o, const kit::Sink& out);
void vocabulary(Corpus& text, const Options& o, const kit::Sink& out);

// The concordance's sort keys ("R1,L2,C": at most three of C, L1-L5, R1-R5; empty: R1,R2,R3)
// as indexes of the words around a hit; empty when the keys are wrong.
std::vector<int> concordanceKeys(const std::string& spec);

// The program: see kInfo's usage; raw holds the arguments as typed.
int main(const kit::Args& args, const std::vector<std::string>& raw);

}  // namespace korpix
