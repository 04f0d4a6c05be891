// The vocabulary's measures: tokens, types, type/token ratio, the standardised ratio over
// consecutive parts of 1,000 words, and hapax legomena. The standardised ratio needs the words
// in text order: workers hand each chunk's word hashes to whichever of them holds the next
// chunk in order, so only the chunks in flight are kept.
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "kit/common/text.h"
#include "kit/common/word_table.h"
#include "kit/korpix/corpus.h"
#include "kit/korpix/korpix.h"
#include "kit/korpix/lists.h"
#include "kit/korpix/places.h"
#include "kit/korpix/scores.h"
#include "kit/korpix/word_lists.h"

namespace korpix {
namespace {

// A word's count in one part, as a worker found it.
struct PartCount {
  uint32_t entry, part;
  uint64_t count;
};

// A worker of the word list: its words, and each word's count in the part it was last met in.
struct ListWorker {
  Vocab v;
  Tokens t;
  std::vector<uint32_t> openPart;  // part + 1, 0 for none
  std::vector<uint64_t> openCount;
  std::vector<PartCount> done;
  void close(uint32_t e) {
    if (openCount[e]) done.push_back({e, openPart[e] - 1, openCount[e]});
    openCount[e] = 0;
  }
};

// The types, hapax and dis legomena of the workers' words (the stop list's left out), counted a
// range of their hashes at a time: each range's words of every worker joined in a small table on
// one of the threads, so the memory is the workers' tables and a few ranges, not a merged copy of
// the vocabulary.
VocabCounts countTypes(std::vector<Vocab>& per, const Options& o) {
  constexpr size_t kRanges = 256;
  auto rangeOf = [](uint64_t h) { return static_cast<size_t>(h >> 56); };
  std::vector<std::vector<size_t>> first(per.size());  // per worker: where each range starts
  std::vector<std::vector<uint32_t>> byRange(per.size());
  VocabCounts v;
  for (size_t w = 0; w < per.size(); ++w) {
    const Vocab& voc = per[w];
    std::vector<uint8_t> range(voc.table.size());
    auto& at = first[w];
    at.assign(kRanges + 1, 0);
    for (uint32_t e = 0; e < voc.table.size(); ++e) {
      range[e] = static_cast<uint8_t>(rangeOf(kit::hashWord(voc.table.word(e))));
      ++at[range[e] + 1];
      if (!isStop(o, voc.table.word(e))) v.tokens += voc.count[e];  // stop words left out
    }
    for (size_t r = 0; r < kRanges; ++r) at[r + 1] += at[r];
    std::vector<size_t> next(at.begin(), at.end() - 1);
    byRange[w].resize(voc.table.size());
    for (uint32_t e = 0; e < voc.table.size(); ++e) byRange[w][next[range[e]]++] = e;
  }
  const unsigned threads = std::max(1u, kit::workerCount());
  std::vector<VocabCounts> part(threads);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      kit::WordTable table;
      std::vector<uint64_t> count;
      for (size_t r = t; r < kRanges; r += threads) {
        table.clear(), count.clear();
        for (size_t w = 0; w < per.size(); ++w)
          for (size_t i = first[w][r]; i < first[w][r + 1]; ++i) {
            uint32_t e = byRange[w][i];
            if (isStop(o, per[w].table.word(e))) continue;
            uint32_t g = table.add(per[w].table.word(e));
            if (g == count.size()) count.push_back(0);
            count[g] += per[w].count[e];
          }
        part[t].types += count.size();
        for (uint64_t n : count) part[t].hapax += n == 1, part[t].dis += n == 2;
      }
    });
  for (auto& th : pool) th.join();
  for (const auto& c : part) v.types += c.types, v.hapax += c.hapax, v.dis += c.dis;
  return v;
}

// The word list: every word with its count, files, range and DP over the parts. The parts
// depend on the text's length, so a first reading counts each chunk's words and the second,
// knowing where each chunk starts, counts each word in its parts.
void wordList(Corpus& text, const Options& o, const kit::Sink& out) {
  CorpusText readable(text);  // standard input kept in a file, to be read twice
  std::vector<off_t> from;
  for (int fd : text.fds) from.push_back(::lseek(fd, 0, SEEK_CUR));
  const unsigned workers = kit::workerCount();
  std::vector<std::pair<size_t, uint64_t>> chunkWords;  // file, words of each chunk
  {
    std::mutex mu;
    kit::ChunkSource src(text.fds);
    kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned) {
      uint64_t n = 0;
      kit::forEachWord(ch.text, [&](std::string_view, size_t) { ++n; });
      std::lock_guard<std::mutex> lock(mu);
      if (chunkWords.size() <= ch.index) chunkWords.resize(ch.index + 1);
      chunkWords[ch.index] = {ch.file, n};
    });
  }
  for (size_t i = 0; i < text.fds.size(); ++i)
    if (from[i] >= 0) ::lseek(text.fds[i], from[i], SEEK_SET);
  std::vector<uint64_t> fileWords(text.fds.size(), 0), chunkStart;
  uint64_t N = 0;
  for (auto [file, n] : chunkWords) fileWords[file] += n, chunkStart.push_back(N), N += n;
  partsFit(N, text, o);
  const PartLayout layout(fileWords, static_cast<size_t>(o.parts),
                          PartLayout::Overflow::PartPerFile);
  std::vector<uint64_t> partEnd;  // one past each part's last word
  for (uint64_t n : layout.sizes()) partEnd.push_back((partEnd.empty() ? 0 : partEnd.back()) + n);

  std::vector<ListWorker> per(std::max(1u, workers));
  kit::ChunkSource src(text.fds);
  kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned wi) {
    ListWorker& w = per[wi];
    scanChunk(ch, o, kWords | kFiles, w.v, w.t);
    if (w.t.ids.size() != chunkWords.at(ch.index).second)
      throw kit::Failure(text.shownName, "the text changed while it was read");
    w.openPart.resize(w.v.table.size(), 0), w.openCount.resize(w.v.table.size(), 0);
    uint64_t pos = chunkStart[ch.index];
    auto part = static_cast<uint32_t>(w.t.ids.empty() ? 0 : layout.of(pos));
    for (uint32_t e : w.t.ids) {
      while (pos >= partEnd[part]) ++part;
      if (w.openPart[e] != part + 1) w.close(e), w.openPart[e] = part + 1;
      ++w.openCount[e], ++pos;
    }
  });
  for (auto& w : per)
    for (uint32_t e = 0; e < w.openCount.size(); ++e) w.close(e);
  std::vector<std::vector<PartCount>> done(per.size());
  std::vector<Vocab> vocabs(per.size());
  for (size_t i = 0; i < per.size(); ++i) {
    done[i] = std::move(per[i].done), vocabs[i] = std::move(per[i].v);
    per[i] = ListWorker();
  }
  Merged m = mergeVocabs(vocabs);
  // Each word's part counts together (a counting sort by the merged word), equal parts summed.
  const size_t types = m.all.table.size();
  std::vector<size_t> first(types + 1, 0);
  for (size_t i = 0; i < done.size(); ++i)
    for (const PartCount& c : done[i]) ++first[m.toGlobal[i][c.entry] + 1];
  for (size_t g = 0; g < types; ++g) first[g + 1] += first[g];
  std::vector<std::pair<uint32_t, uint64_t>> where(first[types]);
  {
    std::vector<size_t> at(first.begin(), first.end() - 1);
    for (size_t i = 0; i < done.size(); ++i) {
      for (const PartCount& c : done[i]) where[at[m.toGlobal[i][c.entry]]++] = {c.part, c.count};
      done[i] = {};
    }
  }
  struct Row {
    uint32_t id;
    uint64_t range;
    double dp;
  };
  std::vector<Row> rows;
  rows.reserve(types);
  std::vector<std::pair<uint32_t, uint64_t>> mine;
  for (uint32_t g = 0; g < types; ++g) {
    mine.assign(where.begin() + static_cast<long>(first[g]),
                where.begin() + static_cast<long>(first[g + 1]));
    std::sort(mine.begin(), mine.end());
    size_t k = 0;
    for (size_t i = 0; i < mine.size(); ++i) {
      if (k && mine[k - 1].first == mine[i].first)
        mine[k - 1].second += mine[i].second;
      else
        mine[k++] = mine[i];
    }
    mine.resize(k);
    rows.push_back({g, k, griesDP(mine, m.all.count[g], layout.sizes(), N)});
  }
  where = {};
  std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    if (m.all.count[a.id] != m.all.count[b.id]) return m.all.count[a.id] > m.all.count[b.id];
    return m.shown(a.id) < m.shown(b.id);
  });
  Table t(dispersionColumns(false));
  const std::string parts = num(layout.parts());
  for (const Row& r : rows) {
    if (isStop(o, m.all.table.word(r.id))) continue;  // the stop list's words are left out
    t.add({std::string(m.shown(r.id)), num(m.all.count[r.id]),
           score(1000.0 * static_cast<double>(m.all.count[r.id]) / static_cast<double>(N), o.tsv),
           num(m.all.files[r.id].size()), num(r.range), parts, score(r.dp, o.tsv, 3)});
  }
  std::string over =
      o.parts == 0 ? parts + " parts, one a file"
      : std::count_if(fileWords.begin(), fileWords.end(), [](uint64_t n) { return n > 0; }) > 1
          ? parts + " parts within the files"
          : parts + " equal parts";
  t.write(out, o.tsv,
          "Words of " + text.shownName + (o.fold ? " (case folded)" : "") + " (" + grouped(N) +
              " words, " + grouped(types) + " types; range and DP over " + over + ")");
}

}  // namespace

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
  if (o.wordList) return wordList(text, o, out);
  kit::ChunkSource src(text.fds);
  unsigned workers = kit::workerCount();
  std::vector<Vocab> per(std::max(1u, workers));
  std::vector<Tokens> tok(per.size());
  std::mutex mu;
  std::map<size_t, std::pair<size_t, std::vector<uint64_t>>> waiting;  // file, hashes
  size_t nextChunk = 0;
  PartCounter parts;
  // The words of the stop list are left out of every count, and out of the parts of 1,000 words.
  std::unordered_set<uint64_t> stopHashes;
  if (o.stop)
    for (const auto& sw : *o.stop) stopHashes.insert(kit::hashWord(sw));
  kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned w) {
    scanChunk(ch, o, kHashes, per[w], tok[w]);
    std::lock_guard<std::mutex> lock(mu);
    waiting[ch.index] = {ch.file, std::move(tok[w].hashes)};
    tok[w].hashes = {};
    for (auto it = waiting.find(nextChunk); it != waiting.end(); it = waiting.find(nextChunk)) {
      parts.startFile(it->second.first);
      for (uint64_t h : it->second.second)
        if (stopHashes.empty() || !stopHashes.count(h)) parts.add(h);
      waiting.erase(it);
      ++nextChunk;
    }
  });
  VocabCounts v = countTypes(per, o);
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
