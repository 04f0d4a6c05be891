// Keywords: each word's frequency in the text against a reference (a text, or a frequency list
// as RANKIX /F writes it), with log-likelihood, its significance, %DIFF and Log Ratio.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "kit/common/text.h"
#include "kit/korpix/corpus.h"
#include "kit/korpix/korpix.h"
#include "kit/korpix/lists.h"
#include "kit/korpix/scores.h"
#include "kit/korpix/word_lists.h"

namespace korpix {
namespace {

Merged countWords(Corpus& text, const Options& o, bool files) {
  kit::ChunkSource src(text.fds);
  unsigned workers = kit::workerCount();
  std::vector<Vocab> per(std::max(1u, workers));
  std::vector<Tokens> tok(per.size());
  kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned w) {
    scanChunk(ch, o, files ? unsigned{kFiles} : 0u, per[w], tok[w]);
  });
  return mergeVocabs(per);
}

// One line of a frequency list, "  count  word"; false when the line has another form.
bool listLine(std::string_view line, uint64_t& n, std::string& word) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  size_t p = line.find_first_not_of(' ');
  if (p == std::string_view::npos || line[p] < '1' || line[p] > '9') return false;
  auto r = std::from_chars(line.data() + p, line.data() + line.size(), n);
  if (r.ec != std::errc() || n == 0) return false;
  std::string_view rest(r.ptr, static_cast<size_t>(line.data() + line.size() - r.ptr));
  if (rest.substr(0, 2) != "  ") return false;
  word = asUtf8(rest.substr(2));
  return isOneWord(word);
}

// A reference is a frequency list when every line that is not blank has a list line's form,
// and a text when few of them have it; one that is mostly a list with other lines among them is
// refused, naming its first other line. Reads the list into m.
bool readFrequencyList(Corpus& ref, const Options& o, Merged& m) {
  if (ref.fds.size() != 1) return false;
  int fd = ref.fds[0];
  if (::lseek(fd, 0, SEEK_CUR) != 0) return false;  // a pipe: read as a text
  kit::LineReader r(fd);
  std::string_view line;
  std::string word;
  uint64_t n, listLines = 0, otherLines = 0, firstOther = 0;
  const bool spellings = !asWritten(o);
  while (r.next(line)) {
    if (r.lineNumber() == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (!listLine(line, n, word)) {
      if (!otherLines++) firstOther = r.lineNumber();
      continue;
    }
    ++listLines;
    uint32_t e = spellings ? m.all.spelledAs[m.all.addSpelling(word, kit::hashWord(word), o, n)]
                           : m.all.add(word);
    m.all.count[e] += n;
    m.tokens += n;
  }
  if (listLines > 0 && otherLines == 0) {
    m.chooseSpellings();
    return true;
  }
  if (listLines > otherLines)
    throw kit::Failure(ref.shownName,
                       "line " + std::to_string(firstOther) + " is not a line of a frequency list");
  m = Merged();
  if (::lseek(fd, 0, SEEK_SET) != 0) throw kit::Failure(ref.shownName, kit::systemReason(errno));
  return false;
}

}  // namespace

void keywords(Corpus& text, Corpus& reference, const Options& o, const kit::Sink& out) {
  Merged t = countWords(text, o, true);
  if (t.tokens == 0) throw kit::Failure(text.shownName, "the text has no words");
  bool list = false;
  Merged r = referenceCounts(reference, o, list);
  writeKeywords(t, r, list, text, reference, o, out);
}

Merged referenceCounts(Corpus& reference, const Options& o, bool& list) {
  Merged r;
  // A frequency list is recognised by its form; anything else is read as a text.
  list = readFrequencyList(reference, o, r);
  if (!list) r = countWords(reference, o, false);
  return r;
}

KeywordRows::KeywordRows(uint64_t textTokens, uint64_t refTokens, const Options& o)
    : textTokens_(textTokens), refTokens_(refTokens), o_(o) {}

void KeywordRows::consider(std::string_view w, uint64_t a, uint64_t b, uint64_t files) {
  const uint64_t minFreq = o_.minFreq ? o_.minFreq : 1;
  if (o_.stop && isStop(o_, compared(o_, w))) return;
  const auto c = static_cast<unsigned __int128>(textTokens_),
             d = static_cast<unsigned __int128>(refTokens_);
  Keyness k = keyness(a, b, textTokens_, refTokens_);
  // The shares compared exactly: a/c against b/d.
  const unsigned __int128 ad = a * d, bc = b * c;
  const int side = ad > bc ? 1 : ad < bc ? -1 : 0;
  if ((side > 0 ? a : side < 0 ? b : std::max(a, b)) < minFreq || k.p > o_.maxP) return;
  rows_.push_back(Row{std::string(w), a, b, files, k, side});
}

void KeywordRows::add(KeywordRows&& other) {
  rows_.insert(rows_.end(), std::make_move_iterator(other.rows_.begin()),
               std::make_move_iterator(other.rows_.end()));
}

void writeKeywords(const Merged& t, const Merged& r, bool list, const Corpus& text,
                   const Corpus& reference, const Options& o, const kit::Sink& out) {
  if (r.tokens == 0) throw kit::Failure(reference.shownName, "the reference has no words");
  KeywordRows rows(t.tokens, r.tokens, o);
  for (uint32_t e = 0; e < t.all.table.size(); ++e) {
    uint32_t re = r.all.table.find(t.all.table.word(e));
    rows.consider(t.shown(e), t.all.count[e], re == kit::WordTable::kNone ? 0 : r.all.count[re],
                  t.all.files[e].size());
  }
  for (uint32_t e = 0; e < r.all.table.size(); ++e)
    if (t.all.table.find(r.all.table.word(e)) == kit::WordTable::kNone)
      rows.consider(r.shown(e), 0, r.all.count[e], 0);
  rows.write(list, text, reference, out);
}

void KeywordRows::write(bool list, const Corpus& text, const Corpus& reference,
                        const kit::Sink& out) {
  const Options& o = o_;
  // Ratios compared exactly by their cross products, so that equal scores are equal and fall
  // in the order of their words: %DIFF follows a/b, Log Ratio (2a or 1)/(2b or 1).
  auto ratio = [](uint64_t p, uint64_t q, uint64_t p2, uint64_t q2) {
    const unsigned __int128 x = static_cast<unsigned __int128>(p) * q2,
                            y = static_cast<unsigned __int128>(p2) * q;
    return x < y ? -1 : x > y ? 1 : 0;
  };
  auto half = [](uint64_t n) { return n ? 2 * n : 1; };
  // -1, 0 or 1 as x's score is below, equal to or above y's.
  auto compareScores = [&](const Row& x, const Row& y) {
    if (o.order == "DIFF") return x.b == 0 && y.b == 0 ? 0 : ratio(x.a, x.b, y.a, y.b);
    if (o.order == "LR") return ratio(half(x.a), half(x.b), half(y.a), half(y.b));
    if (o.order == "F") {
      uint64_t fx = x.side < 0 ? x.b : x.a, fy = y.side < 0 ? y.b : y.a;
      return fx < fy ? -1 : fx > fy ? 1 : 0;
    }
    return x.k.ll < y.k.ll ? -1 : x.k.ll > y.k.ll ? 1 : 0;
  };
  // More frequent in the text first, then less frequent, then the same share; each by its
  // score, the strongest first (for %DIFF and Log Ratio the most negative among the less
  // frequent), then by the word.
  std::vector<Row>& rows = rows_;
  std::sort(rows.begin(), rows.end(), [&](const Row& x, const Row& y) {
    auto rank = [](int side) { return side > 0 ? 0 : side < 0 ? 1 : 2; };
    if (x.side != y.side) return rank(x.side) < rank(y.side);
    int cmp = compareScores(x, y);
    if (x.side < 0 && (o.order == "DIFF" || o.order == "LR")) cmp = -cmp;
    if (cmp != 0) return cmp > 0;
    return x.word < y.word;
  });
  const bool same = std::any_of(rows.begin(), rows.end(), [](const Row& x) { return x.side == 0; });
  Table tab({{"keyword", false},
             {"+/-", false},
             {"text", true},
             {"reference", true},
             {"files", true},
             {"LL", true},
             {"p", true},
             {"%DIFF", true},
             {"LogRatio", true}});
  auto pText = [&](double p) {
    if (o.tsv) return score(p, true);
    if (p < 0.0001) return std::string("<0.0001");
    return score(p, false, 4);
  };
  for (const Row& x : rows)
    tab.add({x.word,
             x.side > 0   ? "+"
             : x.side < 0 ? "-"
                          : "=",
             num(x.a), num(x.b), num(x.files), score(x.k.ll, o.tsv), pText(x.k.p),
             score(x.k.diff, o.tsv, 1), score(x.k.logRatio, o.tsv)});
  std::string title = "Keywords of " + text.shownName + " (" + grouped(textTokens_) +
                      " words) against " + reference.shownName + " (" + grouped(refTokens_) +
                      " words" + (list ? ", a frequency list" : "") +
                      "); p <= " + score(o.maxP, true) + ", + more frequent, - less frequent" +
                      (same ? ", = the same share" : "");
  tab.write(out, o.tsv, title);
}

}  // namespace korpix
