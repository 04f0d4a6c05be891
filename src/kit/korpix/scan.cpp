// The query's scan of a chunk, the workers' spelling memories, and their spellings merged into
// one vocabulary.
#include "kit/korpix/scan.h"

#include <algorithm>
#include <numeric>

#include "kit/common/lines.h"
#include "kit/common/sentences.h"
#include "kit/common/text.h"

namespace korpix {

// Finds a query's hits in a chunk and merges the words the workers met. SpellingCache numbers each
// distinct spelling and works out its mask once, so the scan handles numbers instead of text.
// QueryScan::run pushes the words before the chunk, its own, then those after it; push keeps
// toks_, masks_ and ends_ in step and decides on a word once ahead_ words follow it, while compact
// trims the front. Afterwards mergeSpellings joins the caches into one vocabulary.
uint32_t SpellingCache::of(std::string_view w) {
  uint32_t e = table_.add(w);
  // A number equal to the arrays' length marks a new spelling. Each per-spelling array must grow
  // by one here, or later numbers would point at the wrong entries.
  if (e == masks_.size()) {
    masks_.push_back(q_->maskOf(compared(*o_, w)));
    counts_.push_back(0);
    foldAt_.push_back(folded_.size());
    folded_ += foldCase(w);
    singlesAt_.push_back(-1);
  }
  return e;
}

// Folded forms lie end to end, so an entry ends where the next begins, and the last at the end of
// the string. The view points into folded_, so a later call of `of` that adds a spelling can
// invalidate it.
std::string_view SpellingCache::folded(uint32_t e) const {
  const size_t end = e + 1 < foldAt_.size() ? foldAt_[e + 1] : folded_.size();
  return std::string_view(folded_).substr(foldAt_[e], end - foldAt_[e]);
}

// Worked out at the first request and then kept. The reference can dangle once another spelling's
// list is added, as singles_ may move.
const std::vector<uint32_t>& SpellingCache::singles(uint32_t e) {
  if (singlesAt_[e] < 0) {
    singlesAt_[e] = static_cast<int32_t>(singles_.size());
    q_->singlesMatching(compared(*o_, word(e)), singles_.emplace_back());
  }
  return singles_[static_cast<size_t>(singlesAt_[e])];
}

QueryScan::QueryScan(const CorpusText& texts, const Query& q, SpellingCache& cache, size_t before,
                     size_t after, bool lines)
    : texts_(texts), q_(q), cache_(cache), lines_(lines) {
  const auto near = static_cast<size_t>(q.nearDistance());
  behind_ = std::max(before, near);
  // For a longest hit of 5 words, 4 words after it and a near distance of 10, this is 4 + 10 = 14.
  ahead_ = q.longest() - 1 + std::max(after, near);  // past a hit's last word
  // Only phrases and the near word look at sentence ends; otherwise the test is skipped and the
  // flags stay 0.
  sentences_ = !q.wordsOnly() || q.nearBit();
}

ChunkScanned QueryScan::run(const kit::Chunk& ch, const std::function<void(const QueryHit&)>& f) {
  f_ = &f;
  file_ = texts_.file(ch.file);
  fileNo_ = static_cast<uint32_t>(ch.file);
  toks_.clear(), masks_.clear(), ends_.clear();
  // One QueryScan serves many chunks, so all state of the last one is reset.
  decided_ = 0, own_ = 0, lineCount_ = 0;
  const uint64_t from = ch.offset, to = ch.offset + ch.text.size();
  lineScan_ = from, released_ = from;
  std::vector<TextWord> around;
  wordsBefore(file_, from, behind_, around);
  for (auto& w : around) push(w.start, w.end, w.word, false);
  kit::forEachWord(file_.substr(from, to - from), [&](std::string_view w, size_t at, size_t len) {
    push(from + at, from + at + len, w, true);
  });
  // These words let a hit that starts in the chunk run past its end; not being own, they start no
  // hit themselves.
  wordsFrom(file_, to, ahead_, around);
  for (auto& w : around) push(w.start, w.end, w.word, false);
  while (decided_ < toks_.size()) decide(decided_++);
  ChunkScanned out;
  out.index = ch.index, out.file = ch.file, out.words = own_;
  if (lines_) out.lines = lineCount_ + lineEnds(lineScan_, to);
  texts_.release(fileNo_, released_, to);
  return out;
}

uint64_t QueryScan::lineEnds(uint64_t from, uint64_t to) const {
  return kit::countLineEnds(file_.substr(from, to - from));
}

// Whether a sentence ends after a word is known only when the next word arrives, so each push
// settles the flag of the word before it. Matching reads a flag only to step on to the following
// word, so a provisional last flag does no harm.
void QueryScan::push(uint64_t start, uint64_t end, std::string_view word, bool own) {
  if (!toks_.empty() && sentences_)
    ends_.back() = kit::endsSentence(file_, toks_.back().start, start);
  const uint32_t sp = cache_.of(word);
  if (own) cache_.countOwn(sp);
  toks_.push_back(Token{start, end, sp, own, own ? own_++ : 0});
  masks_.push_back(cache_.mask(sp));
  ends_.push_back(sentences_ && end == file_.size()
                      ? kit::endsSentence(file_, toks_.back().start, file_.size())
                      : 0);
  while (decided_ + ahead_ < toks_.size()) decide(decided_++);
  compact();
}

// Drops the words no later decision can need, and gives back the pages of the text behind them
// (a concordance shows its hits later from the bytes read again).
void QueryScan::compact() {
  // Waits until 4096 words can go, because each erase shifts the rest of three vectors. With
  // behind_ at 10, the first drop comes at decided_ = 4106 and leaves it at 10.
  if (decided_ < behind_ + 4096) return;
  const size_t drop = decided_ - behind_;
  toks_.erase(toks_.begin(), toks_.begin() + static_cast<long>(drop));
  masks_.erase(masks_.begin(), masks_.begin() + static_cast<long>(drop));
  ends_.erase(ends_.begin(), ends_.begin() + static_cast<long>(drop));
  decided_ -= drop;
  const uint64_t front = toks_.front().start;
  // Releases in steps of more than 256 KiB. A hit may have moved lineScan_ beyond the window's
  // front; going back would count its lines twice. Line ends are counted before the release, while
  // the pages are still wanted.
  if (front > released_ + (256 << 10) && front > lineScan_) {
    if (lines_) lineCount_ += lineEnds(lineScan_, front);
    lineScan_ = front;
    texts_.release(fileNo_, released_, lineScan_);
    released_ = lineScan_;
  }
}

// Only own words may start a hit, so one that crosses a chunk border is reported once, by the
// chunk holding its first word.
void QueryScan::decide(size_t i) {
  if (!toks_[i].own) return;
  const size_t words = q_.matchAt(&masks_[i], &ends_[i], toks_.size() - i);
  if (words == 0 || !q_.nearOk(masks_.data(), ends_.data(), toks_.size(), i, i + words - 1)) return;
  if (lines_) {
    // Hits come in text order, so only the stretch since the last counted place is read.
    lineCount_ += lineEnds(lineScan_, toks_[i].start);
    lineScan_ = toks_[i].start;
  }
  (*f_)(QueryHit{toks_, i, words, lineCount_});
}

Merged mergeSpellings(const std::vector<SpellingCache>& caches, const Options& o,
                      std::vector<std::vector<uint32_t>>& globalOf) {
  std::vector<Vocab> vocabs(caches.size());
  std::vector<std::vector<uint32_t>> local(caches.size());
  for (size_t w = 0; w < caches.size(); ++w) {
    const SpellingCache& c = caches[w];
    Vocab& v = vocabs[w];
    local[w].resize(c.size());
    for (uint32_t e = 0; e < c.size(); ++e) {
      const std::string_view word = c.word(e);
      if (asWritten(o)) {
        local[w][e] = v.add(word);
        v.count[local[w][e]] += c.count(e);
      } else {
        // Several spellings may share one entry, so spelledAs leads from spelling to entry and the
        // counts add up there.
        const uint32_t s = v.addSpelling(word, kit::hashWord(word), o, c.count(e));
        local[w][e] = v.spelledAs[s];
        v.count[local[w][e]] += c.count(e);
      }
    }
  }
  Merged m = mergeVocabs(vocabs);
  globalOf.assign(caches.size(), {});
  for (size_t w = 0; w < caches.size(); ++w) {
    globalOf[w].resize(local[w].size());
    // Chains two steps: the worker's spelling to its own entry, then that entry to the merged one.
    for (size_t e = 0; e < local[w].size(); ++e) globalOf[w][e] = m.toGlobal[w][local[w][e]];
  }
  return m;
}

std::string matchedWords(const std::string& typed, const Merged& m,
                         const std::vector<uint64_t>& counts) {
  constexpr size_t kShown = 12;
  std::vector<uint32_t> ids;
  for (uint32_t e = 0; e < counts.size(); ++e)
    if (counts[e]) ids.push_back(e);
  // Equal counts are ordered by the shown word, so the title does not depend on how the entries
  // are numbered.
  std::sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) {
    if (counts[a] != counts[b]) return counts[a] > counts[b];
    return m.shown(a) < m.shown(b);
  });
  std::string s = typed + " matched";
  for (size_t i = 0; i < ids.size() && i < kShown; ++i)
    s.append(i ? ", " : " ").append(m.shown(ids[i])).append(" ").append(grouped(counts[ids[i]]));
  // With 14 matched words, 12 are listed and "and 2 more words" follows.
  if (ids.size() > kShown)
    s += " and " + grouped(ids.size() - kShown) + " more word" +
         (ids.size() - kShown > 1 ? "s" : "");
  return s;
}

}  // namespace korpix
