// Collocates: the words within a window around a word, counted on every core; windows cut by
// a chunk boundary are finished from the chunks' edges. Scores: MI (Church and Hanks), t-score,
// log-likelihood (Dunning) and logDice (Rychlý).
#include <algorithm>
#include <cmath>
#include <mutex>

#include "kit/korpix/corpus.h"
#include "kit/korpix/korpix.h"
#include "kit/korpix/lists.h"
#include "kit/korpix/places.h"
#include "kit/korpix/scan.h"
#include "kit/korpix/scores.h"
#include "kit/korpix/word_lists.h"

namespace korpix {
namespace {

struct Worker {
  Vocab v;
  Window win;
  Tokens t;
  std::vector<Edge> edges;
  std::vector<size_t> hits;
};

void hitsIn(const std::vector<uint32_t>& ids, uint32_t node, std::vector<size_t>& hits) {
  hits.clear();
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == node) hits.push_back(i);
}

// Under /SPAN a worker counts the tokens of a chunk whose windows lie within it: all but the
// first and last k of a chunk of at least 4k words (k the wider side of the window). The rest
// are counted from the edges, which then keep 2k words a side (all of a shorter chunk), so that
// every window around a token counted there is whole.
bool spanInside(size_t words, size_t k) {
  return words >= 4 * k;
}

void spanAcrossChunks(const std::vector<Edge>& edges, size_t k, size_t left, size_t right,
                      uint32_t node, Window& all) {
  std::vector<uint32_t> run;  // consecutive words of one file
  std::vector<size_t> hits;
  size_t lo = 0, file = SIZE_MAX;
  auto flush = [&](size_t hi) {
    hitsIn(run, node, hits);
    countSpan(run.data(), hits, lo, hi, left, right, static_cast<uint32_t>(file), all);
    run.clear(), lo = 0;
  };
  for (const Edge& e : edges) {
    if (e.file != file && !run.empty()) flush(run.size());
    file = e.file;
    run.insert(run.end(), e.head.begin(), e.head.end());
    if (!spanInside(e.n, k)) continue;
    flush(run.size() - k);
    run = e.tail, lo = k;
  }
  if (!run.empty()) flush(run.size());
}

}  // namespace

void countSpan(const uint32_t* ids, const std::vector<size_t>& hits, size_t lo, size_t hi,
               size_t left, size_t right, uint32_t file, Window& w) {
  size_t next = lo;
  for (size_t i = 0; i < hits.size(); ++i) {
    const size_t h = hits[i];
    const size_t to = std::min(h + right + 1, hi);
    for (size_t p = std::max(next, h >= left ? h - left : 0); p < to; ++p) {
      bool isLeft = p < h;
      if (p == h) {
        if (i + 1 == hits.size() || hits[i + 1] - h > left) continue;
        isLeft = true;
      }
      ++(isLeft ? w.left : w.right)[ids[p]];
      w.files[ids[p]].add(file);
      ++w.spanTokens;
    }
    next = std::max(next, to);
  }
}

namespace {

// A worker's counts for the collocates of a query, by the spellings of its SpellingCache.
struct QueryCounts {
  std::vector<uint64_t> left, right, hits;
  std::vector<FileSet> files;
  void grow(size_t n) {
    if (left.size() < n) left.resize(n), right.resize(n), hits.resize(n), files.resize(n);
  }
};

// The collocates of a word pattern, or of a word with another near: the hits found by the
// query's scan, each window read from the words the scan keeps around it.
void queryCollocates(Corpus& text, const Options& o, const kit::Sink& out) {
  const Query& q = *o.query;
  const auto L = static_cast<size_t>(o.left), R = static_cast<size_t>(o.right);
  CorpusText texts(text);
  kit::ChunkSource src(text.fds);
  const unsigned workers = std::max(1u, kit::workerCount());
  std::vector<SpellingCache> caches(workers, SpellingCache(q, o));
  std::vector<QueryCounts> counts(workers);
  kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned wi) {
    SpellingCache& cache = caches[wi];
    QueryCounts& c = counts[wi];
    const auto file = static_cast<uint32_t>(ch.file);
    QueryScan scan(texts, q, cache, L, R, false);
    scan.run(ch, [&](const QueryHit& h) {
      c.grow(cache.size());
      ++c.hits[h.toks[h.first].spelling];
      for (size_t j = h.first >= L ? h.first - L : 0; j < h.first; ++j)
        ++c.left[h.toks[j].spelling], c.files[h.toks[j].spelling].add(file);
      for (size_t j = h.first + 1; j < h.toks.size() && j <= h.first + R; ++j)
        ++c.right[h.toks[j].spelling], c.files[h.toks[j].spelling].add(file);
    });
  });
  std::vector<std::vector<uint32_t>> globalOf;
  Merged m = mergeSpellings(caches, o, globalOf);
  Window all;
  all.grow(m.all.table.size());
  std::vector<uint64_t> matched(m.all.table.size(), 0);
  CollocateNode node;
  for (size_t wi = 0; wi < workers; ++wi) {
    const QueryCounts& c = counts[wi];
    for (size_t e = 0; e < c.left.size(); ++e) {
      const uint32_t g = globalOf[wi][e];
      all.left[g] += c.left[e], all.right[g] += c.right[e];
      all.files[g].merge(c.files[e]);
      matched[g] += c.hits[e], node.hits += c.hits[e];
    }
  }
  caches.clear(), counts.clear();
  const WordPattern& p = q.singles.at(0);
  node.shown = o.words.at(0);
  if (p.plain()) {
    const uint32_t g = m.all.table.find(p.word());
    if (g != kit::WordTable::kNone) node.shown = m.shown(g);
  } else {
    node.matched = matchedWords(p.typed(), m, matched);
  }
  writeCollocates(m, all, node, text, o, out);
}

}  // namespace

void collocates(Corpus& text, const Options& o, const kit::Sink& out) {
  if (o.query && !o.query->plainWordsOnly()) return queryCollocates(text, o, out);
  const std::string& node = o.words.at(0);
  const auto L = static_cast<size_t>(o.left), R = static_cast<size_t>(o.right);
  const size_t K = std::max(L, R);
  kit::ChunkSource src(text.fds);
  unsigned workers = kit::workerCount();
  std::vector<Worker> per(std::max(1u, workers));
  for (auto& w : per) w.v.add(node);  // entry 0 is the node in every worker
  kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned wi) {
    Worker& w = per[wi];
    scanChunk(ch, o, kWords, w.v, w.t);
    w.win.grow(w.v.table.size());
    const auto& ids = w.t.ids;
    const size_t n = ids.size();
    auto file = static_cast<uint32_t>(ch.file);
    if (o.span) {
      const bool inside = spanInside(n, K);
      hitsIn(ids, 0, w.hits);
      if (inside) countSpan(ids.data(), w.hits, K, n - K, L, R, file, w.win);
      w.edges.push_back(makeEdge(ch, wi, w.t, inside ? 2 * K : n));
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      if (ids[i] != 0) continue;
      for (size_t j = i >= L ? i - L : 0; j < i; ++j)
        ++w.win.left[ids[j]], w.win.files[ids[j]].add(file);
      for (size_t j = i + 1; j < n && j <= i + R; ++j)
        ++w.win.right[ids[j]], w.win.files[ids[j]].add(file);
    }
    w.edges.push_back(makeEdge(ch, wi, w.t, K));
  });
  // Only the node, the words of its windows and those at the chunks' edges are merged.
  std::vector<Vocab> vocabs;
  std::vector<std::vector<uint8_t>> wanted(per.size());
  for (size_t wi = 0; wi < per.size(); ++wi) {
    Worker& w = per[wi];
    auto& want = wanted[wi];
    want.assign(w.v.table.size(), 0);
    want[0] = 1;
    for (size_t e = 0; e < w.win.left.size(); ++e) want[e] |= w.win.left[e] || w.win.right[e];
    for (const Edge& e : w.edges) {
      for (uint32_t id : e.head) want[id] = 1;
      for (uint32_t id : e.tail) want[id] = 1;
    }
    vocabs.push_back(std::move(w.v));
  }
  Merged m = mergeWanted(vocabs, wanted);
  wanted = {};
  uint32_t nodeId = m.toGlobal[0][0];
  Window all;
  all.grow(m.all.table.size());
  std::vector<Edge> edges;
  for (size_t wi = 0; wi < per.size(); ++wi) {
    Worker& w = per[wi];
    for (size_t e = 0; e < w.win.left.size(); ++e) {
      if (!w.win.left[e] && !w.win.right[e]) continue;
      uint32_t g = m.toGlobal[wi][e];
      all.left[g] += w.win.left[e], all.right[g] += w.win.right[e];
      all.files[g].merge(w.win.files[e]);
    }
    all.spanTokens += w.win.spanTokens;
    for (auto& e : w.edges) edges.push_back(std::move(e));
    w = Worker();
  }
  // Pairs that a chunk boundary separates, counted at the boundary after the first word's chunk.
  globalEdges(edges, m);
  if (o.span) {
    spanAcrossChunks(edges, K, L, R, nodeId, all);
    writeCollocates(m, all, nodeId, text, o, out);
    return;
  }
  std::vector<uint32_t> after;
  std::vector<uint8_t> afterEnds;
  for (size_t i = 0; i < edges.size(); ++i) {
    const auto& left = edges[i].tail;
    if (left.empty()) continue;
    wordsAfter(edges, i, K, after, afterEnds);
    auto file = static_cast<uint32_t>(edges[i].file);
    for (size_t p = 0; p < left.size(); ++p)
      for (size_t q = 0; q < after.size(); ++q) {
        size_t d = left.size() - p + q;
        if (left[p] == nodeId && d <= R) ++all.right[after[q]], all.files[after[q]].add(file);
        if (after[q] == nodeId && d <= L) ++all.left[left[p]], all.files[left[p]].add(file);
      }
  }
  writeCollocates(m, all, nodeId, text, o, out);
}

void writeCollocates(const Merged& m, const Window& all, uint32_t nodeId, const Corpus& text,
                     const Options& o, const kit::Sink& out) {
  CollocateNode node;
  node.hits = m.all.count[nodeId];
  node.shown = m.shown(nodeId);
  writeCollocates(m, all, node, text, o, out);
}

void writeCollocates(const Merged& m, const Window& all, const CollocateNode& node,
                     const Corpus& text, const Options& o, const kit::Sink& out) {
  const auto L = static_cast<size_t>(o.left), R = static_cast<size_t>(o.right);
  if (m.tokens == 0) throw kit::Failure(text.shownName, "the text has no words");
  if (node.hits == 0) throw kit::Failure(o.words.at(0), "not in the text");
  struct Row {
    uint32_t id;
    uint64_t o;
    CollocationScores s;
  };
  std::vector<Row> rows;
  const uint64_t fn = node.hits, N = m.tokens;
  const uint64_t minFreq = o.minFreq ? o.minFreq : 1;
  for (uint32_t e = 0; e < m.all.table.size(); ++e) {
    uint64_t f = all.left[e] + all.right[e];
    if (f < minFreq || f == 0 || isStop(o, m.all.table.word(e))) continue;
    rows.push_back(Row{e, f,
                       o.span ? spanScores(f, all.spanTokens, fn, m.all.count[e], N)
                              : collocationScores(f, fn, m.all.count[e], N)});
  }
  // -1, 0 or 1 as a's score is below, equal to or above b's. MI and logDice are compared
  // exactly by cross products (for one node, MI follows O/f(collocate) and logDice
  // O/(f(node) + f(collocate))), so that equal scores are equal and fall in the order of
  // their words.
  auto cross = [](uint64_t p, uint64_t q, uint64_t p2, uint64_t q2) {
    const unsigned __int128 x = static_cast<unsigned __int128>(p) * q2,
                            y = static_cast<unsigned __int128>(p2) * q;
    return x < y ? -1 : x > y ? 1 : 0;
  };
  auto sign = [](double x, double y) { return x < y ? -1 : x > y ? 1 : 0; };
  auto compareScores = [&](const Row& a, const Row& b) {
    const uint64_t fa = m.all.count[a.id], fb = m.all.count[b.id];
    if (o.order == "MI") return cross(a.o, fa, b.o, fb);
    if (o.order == "DICE") return cross(a.o, fn + fa, b.o, fn + fb);
    if (o.order == "T") return sign(a.s.t, b.s.t);
    if (o.order == "F") return a.o < b.o ? -1 : a.o > b.o ? 1 : 0;
    return sign(a.s.ll, b.s.ll);
  };
  std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    int c = compareScores(a, b);
    if (c != 0) return c > 0;
    return m.shown(a.id) < m.shown(b.id);
  });
  Table t({{"collocate", false},
           {"window", true},
           {"left", true},
           {"right", true},
           {"text", true},
           {"files", true},
           {"MI", true},
           {"t", true},
           {"LL", true},
           {"logDice", true}});
  for (const Row& r : rows)
    t.add({std::string(m.shown(r.id)), num(r.o), num(all.left[r.id]), num(all.right[r.id]),
           num(m.all.count[r.id]), num(all.files[r.id].size()), score(r.s.mi, o.tsv),
           score(r.s.t, o.tsv), score(r.s.ll, o.tsv), score(r.s.logDice, o.tsv)});
  std::string title =
      "Collocates of " + node.shown + " in " + text.shownName + " (" + grouped(N) + " words, " +
      grouped(fn) + " hits; window " + std::to_string(L) + " left, " + std::to_string(R) +
      " right" +
      (o.span ? "; span-adjusted, " + grouped(all.spanTokens) + " tokens in the spans" : "") + ")";
  t.write(out, o.tsv, title, wrapped(node.matched, 79));
}

}  // namespace korpix
