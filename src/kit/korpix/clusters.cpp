// Clusters: the sequences of n to m words that no sentence end interrupts, counted per worker in
// a table keyed by the words' numbers, merged by their words; sequences cut by a chunk boundary
// are counted from the chunks' edges.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "kit/korpix/corpus.h"
#include "kit/korpix/korpix.h"

namespace korpix {
namespace {

// The clusters' counts, keyed by the words' numbers (four bytes each). An entry keeps its first
// file; the few that occur in further files keep those apart.
struct Grams {
  rankix::WordTable table;
  std::vector<uint64_t> count;
  std::vector<uint32_t> file;
  std::unordered_map<uint32_t, FileSet> more;
  uint32_t entry(std::string_view key) {
    uint32_t e = table.add(key);
    if (e == count.size()) count.push_back(0), file.push_back(UINT32_MAX);
    return e;
  }
  void addFile(uint32_t e, uint32_t f) {
    if (file[e] == UINT32_MAX)
      file[e] = f;
    else if (file[e] != f)
      more[e].add(f);
  }
  void add(const uint32_t* ids, size_t len, uint32_t f) {
    uint32_t e = entry(std::string_view(reinterpret_cast<const char*>(ids), len * 4));
    ++count[e];
    addFile(e, f);
  }
  size_t files(uint32_t e) const {
    auto m = more.find(e);
    if (m == more.end()) return 1;
    FileSet all = m->second;
    FileSet one;
    one.add(file[e]);
    all.merge(one);
    return all.size();
  }
};

struct Worker {
  Vocab v;
  Grams g;
  Tokens t;
  std::vector<Edge> edges;
};

// Counts every sequence of ids[at..] of a length in [lo, hi] that no sentence end interrupts
// and that holds `must` (UINT32_MAX: any), up to the end of ids; with `from`, only those that
// reach past index from.
template <class Add>
void sequencesAt(const std::vector<uint32_t>& ids, const std::vector<uint8_t>& ends, size_t at,
                 size_t lo, size_t hi, uint32_t must, size_t from, Add&& add) {
  bool holds = false;
  for (size_t len = 1; len <= hi && at + len <= ids.size(); ++len) {
    size_t last = at + len - 1;
    holds = holds || ids[last] == must || must == UINT32_MAX;
    if (len >= lo && holds && last >= from) add(&ids[at], len);
    if (ends[last]) break;
  }
}

}  // namespace

void clusters(Corpus& text, const Options& o, const kit::Sink& out) {
  const auto lo = static_cast<size_t>(o.minLen), hi = static_cast<size_t>(o.maxLen);
  const bool filtered = !o.words.empty();
  kit::ChunkSource src(text.fds);
  // Each worker's table comes to hold most of the text's clusters, and beyond eight workers the
  // tables only crowd the cache: trigrams of 1 GB took 5.0 s on 8 workers, 5.6 s on 15.
  unsigned workers = std::min(kit::workerCount(), 8u);
  std::vector<Worker> per(std::max(1u, workers));
  if (filtered)
    for (auto& w : per) w.v.add(o.words[0]);  // entry 0 is the word every cluster must hold
  const uint32_t must = filtered ? 0 : UINT32_MAX;
  kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned wi) {
    Worker& w = per[wi];
    scanChunk(ch, o.fold, kWords | kSentences, w.v, w.t);
    auto file = static_cast<uint32_t>(ch.file);
    for (size_t i = 0; i < w.t.ids.size(); ++i)
      sequencesAt(w.t.ids, w.t.ends, i, lo, hi, must, 0,
                  [&](const uint32_t* p, size_t len) { w.g.add(p, len, file); });
    w.edges.push_back(makeEdge(ch, wi, w.t, hi - 1));
  });
  std::vector<Vocab> vocabs;
  for (auto& w : per) vocabs.push_back(std::move(w.v));
  Merged m = mergeVocabs(vocabs);
  if (m.tokens == 0) throw kit::Failure(text.shownName, "the text has no words");
  const uint32_t mustGlobal = filtered ? m.toGlobal[0][0] : UINT32_MAX;
  if (filtered && m.all.count[mustGlobal] == 0) throw kit::Failure(o.words[0], "not in the text");
  Grams all;
  std::vector<Edge> edges;
  std::vector<uint32_t> key;
  for (size_t wi = 0; wi < per.size(); ++wi) {
    Worker& w = per[wi];
    for (uint32_t e = 0; e < w.g.table.size(); ++e) {
      std::string_view k = w.g.table.word(e);
      key.resize(k.size() / 4);
      std::memcpy(key.data(), k.data(), k.size());
      for (auto& id : key) id = m.toGlobal[wi][id];
      std::string_view gk(reinterpret_cast<const char*>(key.data()), k.size());
      uint32_t g = all.entry(gk);
      all.count[g] += w.g.count[e];
      all.addFile(g, w.g.file[e]);
      if (auto m = w.g.more.find(e); m != w.g.more.end()) {
        all.more[g].merge(m->second);
        all.more[g].add(w.g.file[e]);
      }
    }
    for (auto& e : w.edges) edges.push_back(std::move(e));
    w = Worker();
  }
  globalEdges(edges, m);
  std::vector<uint32_t> after, seq;
  std::vector<uint8_t> afterEnds, seqEnds;
  for (size_t i = 0; i < edges.size(); ++i) {
    if (edges[i].tail.empty()) continue;
    wordsAfter(edges, i, hi - 1, after, afterEnds);
    seq = edges[i].tail, seqEnds = edges[i].tailEnds;
    size_t from = seq.size();
    seq.insert(seq.end(), after.begin(), after.end());
    seqEnds.insert(seqEnds.end(), afterEnds.begin(), afterEnds.end());
    auto file = static_cast<uint32_t>(edges[i].file);
    for (size_t p = 0; p < from; ++p)
      sequencesAt(seq, seqEnds, p, lo, hi, mustGlobal, from,
                  [&](const uint32_t* q, size_t len) { all.add(q, len, file); });
  }

  const uint64_t minFreq = o.minFreq ? o.minFreq : 2;
  struct Row {
    uint32_t id;
    std::string words;
  };
  std::vector<Row> rows;
  for (uint32_t e = 0; e < all.table.size(); ++e) {
    if (all.count[e] < minFreq) continue;
    std::string_view k = all.table.word(e);
    std::string words;
    for (size_t x = 0; x < k.size(); x += 4) {
      uint32_t id;
      std::memcpy(&id, k.data() + x, 4);
      if (x) words += ' ';
      words += m.all.table.word(id);
    }
    rows.push_back(Row{e, std::move(words)});
  }
  std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    if (all.count[a.id] != all.count[b.id]) return all.count[a.id] > all.count[b.id];
    return a.words < b.words;
  });
  Table t({{"freq", true}, {"files", true}, {"length", true}, {"cluster", false}});
  for (const Row& r : rows)
    t.add({num(all.count[r.id]), num(all.files(r.id)), num(all.table.word(r.id).size() / 4),
           r.words});
  std::string lengths =
      lo == hi ? std::to_string(lo) : std::to_string(lo) + "-" + std::to_string(hi);
  std::string title = "Clusters of " + lengths + " words" +
                      (filtered ? " holding " + o.words[0] : std::string()) + " in " +
                      text.shownName + " (" + grouped(m.tokens) + " words; at least " +
                      grouped(minFreq) + " times)";
  t.write(out, o.tsv, title);
}

}  // namespace korpix
