// The vocabulary's measures: tokens, types, type/token ratio, the standardised ratio over
// consecutive parts of 1,000 words, and hapax legomena. The standardised ratio needs the words
// in text order: workers hand each chunk's word hashes to whichever of them holds the next
// chunk in order, so only the chunks in flight are kept.
#include <algorithm>
#include <map>
#include <mutex>

#include "kit/korpix/corpus.h"
#include "kit/korpix/korpix.h"
#include "kit/korpix/lists.h"

namespace korpix {
void PartCounter::add(uint64_t h) {
  h |= 1;  // 0 marks an empty slot
  size_t i = h & (kSlots - 1);
  while (slots_[i] != 0 && slots_[i] != h) i = (i + 1) & (kSlots - 1);
  if (slots_[i] == 0) slots_[i] = h, used_.push_back(i);
  if (++words_ == kPart) {
    lastDistinct = used_.size();
    ratioSum += static_cast<double>(used_.size()) / kPart;
    ++parts;
    for (size_t u : used_) slots_[u] = 0;
    used_.clear(), words_ = 0;
  }
}

void PartCounter::startFile(size_t file) {
  if (file == file_) return;
  file_ = file;
  for (size_t u : used_) slots_[u] = 0;
  used_.clear(), words_ = 0;
}

void vocabulary(Corpus& text, const Options& o, const kit::Sink& out) {
  kit::ChunkSource src(text.fds);
  unsigned workers = kit::workerCount();
  std::vector<Vocab> per(std::max(1u, workers));
  std::vector<Tokens> tok(per.size());
  std::mutex mu;
  std::map<size_t, std::pair<size_t, std::vector<uint64_t>>> waiting;  // file, hashes
  size_t nextChunk = 0;
  PartCounter parts;
  kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned w) {
    scanChunk(ch, o, kHashes, per[w], tok[w]);
    std::lock_guard<std::mutex> lock(mu);
    waiting[ch.index] = {ch.file, std::move(tok[w].hashes)};
    tok[w].hashes = {};
    for (auto it = waiting.find(nextChunk); it != waiting.end(); it = waiting.find(nextChunk)) {
      parts.startFile(it->second.first);
      for (uint64_t h : it->second.second) parts.add(h);
      waiting.erase(it);
      ++nextChunk;
    }
  });
  Merged m = mergeVocabs(per);
  VocabCounts v;
  v.tokens = m.tokens, v.types = m.all.table.size();
  for (uint64_t n : m.all.count) v.hapax += n == 1, v.dis += n == 2;
  v.ratioSum = parts.ratioSum, v.parts = parts.parts;
  writeVocabulary(v, text, o, out);
}

void writeVocabulary(const VocabCounts& v, const Corpus& text, const Options& o,
                     const kit::Sink& out) {
  if (v.tokens == 0) throw kit::Failure(text.shownName, "the text has no words");
  const uint64_t types = v.types, hapax = v.hapax, dis = v.dis;
  double ttr = static_cast<double>(types) / static_cast<double>(v.tokens);
  double sttr = v.parts ? v.ratioSum / static_cast<double>(v.parts) : ttr;
  Table t({{"measure", false}, {"value", true}});
  t.add({"tokens", num(v.tokens)});
  t.add({"types", num(types)});
  t.add({"type/token ratio", score(ttr, o.tsv, 4)});
  t.add({"standardised TTR (1,000 words)", score(sttr, o.tsv, 4)});
  t.add({"parts of 1,000 words", num(v.parts)});
  t.add({"hapax legomena", num(hapax)});
  t.add({"hapax share of types", score(static_cast<double>(hapax) / types, o.tsv, 4)});
  t.add({"dis legomena", num(dis)});
  t.add({"files", num(text.names.size())});
  t.write(out, o.tsv, "Vocabulary of " + text.shownName + (o.fold ? " (case folded)" : ""));
}

}  // namespace korpix
