// Clusters: the sequences of n to m words that no sentence end interrupts, counted per worker in
// tables keyed by the words' numbers, merged by their words; sequences cut by a chunk boundary
// are counted from the chunks' edges.
#include <algorithm>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "kit/korpix/corpus.h"
#include "kit/korpix/korpix.h"
#include "kit/korpix/lists.h"
#include "kit/korpix/places.h"
#include "kit/korpix/query.h"
#include "kit/korpix/scan.h"
#include "kit/korpix/word_lists.h"

namespace korpix {
namespace {

// Clusters whose words do not pack into a short key, keyed by the words' numbers (four bytes
// each). An entry keeps its first file; the few that occur in further files keep those apart.
struct LongGrams {
  kit::WordTable table;
  std::vector<uint64_t> count;
  std::vector<uint32_t> file;
  std::unordered_map<uint32_t, FileSet> more;
  void add(const uint32_t* ids, size_t len, uint32_t f, uint64_t n) {
    uint32_t e = table.add(std::string_view(reinterpret_cast<const char*>(ids), len * 4));
    if (e == count.size()) count.push_back(0), file.push_back(UINT32_MAX);
    count[e] += n;
    if (file[e] == UINT32_MAX)
      file[e] = f;
    else if (file[e] != f)
      more[e].add(f);
  }
};

// Clusters of two or three words whose numbers are below 2^21 - 1, packed into one 64-bit key
// (each number plus one in 21 bits, so no key is 0, the empty slot) and counted in place: one
// slot of 16 bytes a cluster, so that counting touches one cache line, not four.
class ShortGrams {
 public:
  static constexpr uint32_t kLimit = (1u << 21) - 1;
  static uint64_t pack(const uint32_t* ids, size_t len) {
    uint64_t k = 0;
    for (size_t i = 0; i < len; ++i) k = (k << 21) | (ids[i] + 1);
    return k;
  }
  static size_t unpack(uint64_t k, uint32_t* ids) {
    uint32_t rev[3];
    size_t len = 0;
    for (; k != 0; k >>= 21) rev[len++] = static_cast<uint32_t>(k & kLimit) - 1;
    for (size_t i = 0; i < len; ++i) ids[i] = rev[len - 1 - i];
    return len;
  }
  ShortGrams() : slots_(1 << 12) {}
  void add(uint64_t key, uint32_t file, uint64_t n) {
    Slot& s = find(key);
    if (s.count + n > UINT32_MAX) throw kit::Failure("", "a cluster occurs too often to count");
    s.count += static_cast<uint32_t>(n);
    if (s.file == UINT32_MAX)
      s.file = file;
    else if (s.file != file)
      more_[key].add(file);
  }
  // Asks the processor for a key's slot ahead of its add, so that several misses overlap.
  void prefetch(uint64_t key) const {
    __builtin_prefetch(&slots_[hash(key) & (slots_.size() - 1)]);
  }
  // Calls f(key, count, first file, further files or null) for every cluster.
  template <class F>
  void forEach(F&& f) const {
    for (const Slot& s : slots_) {
      if (!s.key) continue;
      auto m = more_.find(s.key);
      f(s.key, s.count, s.file, m == more_.end() ? nullptr : &m->second);
    }
  }

 private:
  struct Slot {
    uint64_t key = 0;
    uint32_t count = 0;
    uint32_t file = UINT32_MAX;
  };
  static uint64_t hash(uint64_t h) {
    h ^= h >> 30, h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27, h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
  }
  Slot& find(uint64_t key) {
    for (;;) {
      size_t mask = slots_.size() - 1;
      for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.key == key) return s;
        if (s.key != 0) continue;
        if ((size_ + 1) * 2 <= slots_.size()) {
          ++size_;
          s.key = key;
          return s;
        }
        break;  // at half full: grow, then look again
      }
      grow();
    }
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (!s.key) continue;
      size_t i = hash(s.key) & mask;
      while (slots_[i].key) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  std::vector<Slot> slots_;
  std::unordered_map<uint64_t, FileSet> more_;
  size_t size_ = 0;
};

// Every cluster's count and files: short ones packed, the rest by their numbers' bytes.
struct Grams {
  ShortGrams small;
  LongGrams large;
  static bool isShort(const uint32_t* ids, size_t len) {
    return len <= 3 && ids[0] < ShortGrams::kLimit && ids[1] < ShortGrams::kLimit &&
           (len == 2 || ids[2] < ShortGrams::kLimit);
  }
  void add(const uint32_t* ids, size_t len, uint32_t file, uint64_t n = 1) {
    if (isShort(ids, len))
      small.add(ShortGrams::pack(ids, len), file, n);
    else
      large.add(ids, len, file, n);
  }
  // The same, a few keys behind: each short key's slot is fetched while the ones before it are
  // counted (the trigrams of 1 GB on 8 workers: 2.9 s without, 2.0 s with). flush() counts the
  // last ones; all come from one file.
  void addSoon(const uint32_t* ids, size_t len, uint32_t file) {
    if (!isShort(ids, len)) return large.add(ids, len, file, 1);
    uint64_t key = ShortGrams::pack(ids, len);
    small.prefetch(key);
    if (queued_ == kAhead) small.add(queue_[next_], file, 1), --queued_;
    queue_[next_] = key, next_ = (next_ + 1) % kAhead, ++queued_;
  }
  void flush(uint32_t file) {
    for (; queued_ > 0; --queued_) small.add(queue_[(next_ + kAhead - queued_) % kAhead], file, 1);
  }

 private:
  static constexpr size_t kAhead = 16;
  uint64_t queue_[kAhead];
  size_t next_ = 0, queued_ = 0;

 public:
  void addFiles(const uint32_t* ids, size_t len, uint32_t first, const FileSet* more) {
    if (more)
      for (uint32_t f : allFiles(first, more)) add(ids, len, f, 0);
  }
  static std::vector<uint32_t> allFiles(uint32_t first, const FileSet* more) {
    std::vector<uint32_t> all{more->first};
    all.insert(all.end(), more->more().begin(), more->more().end());
    all.push_back(first);
    return all;
  }
  // Calls f(ids, len, count, first file, further files or null) for every cluster.
  template <class F>
  void forEach(F&& f) const {
    uint32_t ids[5];
    small.forEach([&](uint64_t key, uint64_t count, uint32_t file, const FileSet* more) {
      size_t len = ShortGrams::unpack(key, ids);
      f(ids, len, count, file, more);
    });
    for (uint32_t e = 0; e < large.table.size(); ++e) {
      std::string_view k = large.table.word(e);
      std::memcpy(ids, k.data(), k.size());
      auto m = large.more.find(e);
      f(ids, k.size() / 4, large.count[e], large.file[e],
        m == large.more.end() ? nullptr : &m->second);
    }
  }
};

struct Worker {
  Vocab v;
  Grams g;
  Tokens t;
  std::vector<Edge> edges;
  std::vector<uint8_t> must;  // per word of v: the clusters must hold one such word
};

// Counts every sequence of ids[at..] of a length in [lo, hi] that no sentence end interrupts
// and that holds a word `must` marks (null: any), up to the end of ids; with `from`, only those
// that reach past index from.
template <class Add>
void sequencesAt(const std::vector<uint32_t>& ids, const std::vector<uint8_t>& ends, size_t at,
                 size_t lo, size_t hi, const std::vector<uint8_t>* must, size_t from, Add&& add) {
  bool holds = false;
  for (size_t len = 1; len <= hi && at + len <= ids.size(); ++len) {
    size_t last = at + len - 1;
    holds = holds || !must || (*must)[ids[last]];
    if (len >= lo && holds && last >= from) add(&ids[at], len);
    if (ends[last]) break;
  }
}

}  // namespace

namespace {

// Clusters of a phrase (/N "the * of"): each hit of the phrase counted by its words, so that the
// rows show the words that fill its open places, with their counts.
void phraseClusters(Corpus& text, const Options& o, const kit::Sink& out) {
  const Query& q = *o.query;
  CorpusText texts(text);
  kit::ChunkSource src(text.fds);
  const unsigned workers = std::max(1u, kit::workerCount());
  std::vector<SpellingCache> caches(workers, SpellingCache(q, o));
  struct Entry {
    uint64_t count = 0;
    size_t length = 0;
    FileSet files;
  };
  // A hit's words as the bytes of their numbers: a worker's spellings, then the merged words.
  using Counts = std::unordered_map<std::string, Entry>;
  std::vector<Counts> per(workers);
  kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned wi) {
    QueryScan scan(texts, q, caches[wi], 0, 0, false);
    std::string key;
    scan.run(ch, [&](const QueryHit& h) {
      key.clear();
      for (size_t x = h.first; x < h.first + h.words; ++x)
        key.append(reinterpret_cast<const char*>(&h.toks[x].spelling), sizeof(uint32_t));
      Entry& e = per[wi][key];
      ++e.count, e.length = h.words;
      e.files.add(static_cast<uint32_t>(ch.file));
    });
  });
  std::vector<std::vector<uint32_t>> globalOf;
  Merged m = mergeSpellings(caches, o, globalOf);
  caches.clear();
  Counts all;
  std::string key;
  for (size_t wi = 0; wi < workers; ++wi) {
    for (const auto& [k, e] : per[wi]) {
      key.clear();
      for (size_t x = 0; x < e.length; ++x) {
        uint32_t sp;
        std::memcpy(&sp, k.data() + 4 * x, sizeof sp);
        key.append(reinterpret_cast<const char*>(&globalOf[wi][sp]), sizeof(uint32_t));
      }
      Entry& to = all[key];
      to.count += e.count, to.length = e.length;
      to.files.merge(e.files);
    }
    per[wi] = Counts();
  }
  const uint64_t minFreq = o.minFreq ? o.minFreq : 2;
  std::vector<ClusterRow> rows;
  uint64_t hits = 0;
  for (const auto& [k, e] : all) {
    hits += e.count;
    if (e.count < minFreq) continue;
    std::string words;
    for (size_t x = 0; x < e.length; ++x) {
      uint32_t g;
      std::memcpy(&g, k.data() + 4 * x, sizeof g);
      if (x) words += ' ';
      words += m.shown(g);
    }
    rows.push_back(ClusterRow{e.count, e.files.size(), e.length, std::move(words)});
  }
  std::sort(rows.begin(), rows.end(), clusterBefore);
  writeClusters(rows, m.tokens, hits, text, o, out);
}

}  // namespace

void clusters(Corpus& text, const Options& o, const kit::Sink& out) {
  if (o.query && !o.query->wordsOnly()) return phraseClusters(text, o, out);
  const auto lo = static_cast<size_t>(o.minLen), hi = static_cast<size_t>(o.maxLen);
  const bool filtered = !o.words.empty();
  kit::ChunkSource src(text.fds);
  // Each worker's table comes to hold most of the text's clusters, and beyond eight workers the
  // tables only crowd the cache: the trigrams of 134 MB took 0.97 s on 8 workers, 1.04 s and
  // twice the memory on 15.
  unsigned workers = std::min(kit::workerCount(), 8u);
  std::vector<Worker> per(std::max(1u, workers));
  // The word every cluster must hold, or a pattern: the words of each table that it matches.
  const WordPattern* pattern = filtered ? &o.query->singles.at(0) : nullptr;
  auto marked = [&](const kit::WordTable& table, std::vector<uint8_t>& must) {
    for (auto e = static_cast<uint32_t>(must.size()); e < table.size(); ++e)
      must.push_back(pattern->matches(table.word(e)));
  };
  kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned wi) {
    Worker& w = per[wi];
    scanChunk(ch, o, kWords | kSentences, w.v, w.t);
    if (pattern) marked(w.v.table, w.must);
    auto file = static_cast<uint32_t>(ch.file);
    for (size_t i = 0; i < w.t.ids.size(); ++i)
      sequencesAt(w.t.ids, w.t.ends, i, lo, hi, pattern ? &w.must : nullptr, 0,
                  [&](const uint32_t* p, size_t len) { w.g.addSoon(p, len, file); });
    w.g.flush(file);
    w.edges.push_back(makeEdge(ch, wi, w.t, hi - 1));
  });
  std::vector<Vocab> vocabs;
  for (auto& w : per) vocabs.push_back(std::move(w.v));
  Merged m = mergeVocabs(vocabs);
  std::vector<uint8_t> mustGlobal;
  uint64_t mustCount = 0;
  std::vector<uint64_t> matched;
  std::string note;
  if (pattern) {
    marked(m.all.table, mustGlobal);
    matched.assign(mustGlobal.size(), 0);
    for (uint32_t e = 0; e < mustGlobal.size(); ++e)
      if (mustGlobal[e]) mustCount += m.all.count[e], matched[e] = m.all.count[e];
    if (!pattern->plain()) note = matchedWords(pattern->typed(), m, matched);
  }
  if (m.tokens == 0 || (filtered && mustCount == 0))
    return writeClusters({}, m.tokens, mustCount, text, o, out);
  // The merge, in parts by the hash of a cluster's words: each of the threads reads every
  // worker's table and keeps the clusters of its own part (the trigrams of 134 MB: 0.41 s merged
  // on one thread).
  const size_t parts = per.size();
  std::vector<Grams> all(parts);
  auto partOf = [&](const uint32_t* g, size_t len) {
    uint64_t h = kit::hashWord(std::string_view(reinterpret_cast<const char*>(g), len * 4));
    return static_cast<size_t>(h % parts);
  };
  {
    std::vector<std::thread> threads;
    for (size_t p = 0; p < parts; ++p)
      threads.emplace_back([&, p] {
        for (size_t wi = 0; wi < per.size(); ++wi) {
          const auto& renumber = m.toGlobal[wi];
          per[wi].g.forEach([&](const uint32_t* ids, size_t len, uint64_t count, uint32_t file,
                                const FileSet* more) {
            uint32_t g[5] = {};
            for (size_t x = 0; x < len; ++x) g[x] = renumber[ids[x]];
            if (partOf(g, len) != p) return;
            all[p].add(g, len, file, count);
            all[p].addFiles(g, len, file, more);
          });
        }
      });
    for (auto& t : threads) t.join();
  }
  std::vector<Edge> edges;
  for (auto& w : per) {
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
      sequencesAt(seq, seqEnds, p, lo, hi, pattern ? &mustGlobal : nullptr, from,
                  [&](const uint32_t* q, size_t len) { all[partOf(q, len)].add(q, len, file); });
  }

  const uint64_t minFreq = o.minFreq ? o.minFreq : 2;
  using Row = ClusterRow;
  auto before = clusterBefore;
  std::vector<std::vector<Row>> partRows(parts);
  {
    std::vector<std::thread> threads;
    for (size_t p = 0; p < parts; ++p)
      threads.emplace_back([&, p] {
        auto& rows = partRows[p];
        all[p].forEach([&](const uint32_t* ids, size_t len, uint64_t count, uint32_t file,
                           const FileSet* more) {
          if (count < minFreq) return;
          size_t files = 1;
          if (more) {
            std::vector<uint32_t> f = Grams::allFiles(file, more);
            std::sort(f.begin(), f.end());
            files = static_cast<size_t>(std::unique(f.begin(), f.end()) - f.begin());
          }
          std::string words;
          for (size_t x = 0; x < len; ++x) {
            if (x) words += ' ';
            words += m.shown(ids[x]);
          }
          rows.push_back(Row{count, files, len, std::move(words)});
        });
        all[p] = Grams();
        std::sort(rows.begin(), rows.end(), before);
      });
    for (auto& t : threads) t.join();
  }
  // The sorted parts merged two by two.
  std::vector<Row> rows;
  std::vector<size_t> bounds{0};
  for (auto& r : partRows) {
    for (auto& row : r) rows.push_back(std::move(row));
    bounds.push_back(rows.size());
    r = {};
  }
  for (size_t step = 1; step < parts; step *= 2)
    for (size_t i = 0; i + step < parts; i += 2 * step)
      std::inplace_merge(rows.begin() + static_cast<long>(bounds[i]),
                         rows.begin() + static_cast<long>(bounds[i + step]),
                         rows.begin() + static_cast<long>(bounds[std::min(i + 2 * step, parts)]),
                         before);
  writeClusters(rows, m.tokens, mustCount, text, o, out, note);
}

bool clusterBefore(const ClusterRow& a, const ClusterRow& b) {
  if (a.count != b.count) return a.count > b.count;
  return a.words < b.words;
}

void writeClusters(const std::vector<ClusterRow>& rows, uint64_t tokens, uint64_t mustCount,
                   const Corpus& text, const Options& o, const kit::Sink& out,
                   const std::string& note) {
  const auto lo = static_cast<size_t>(o.minLen), hi = static_cast<size_t>(o.maxLen);
  const bool filtered = !o.words.empty();
  if (tokens == 0) throw kit::Failure(text.shownName, "the text has no words");
  if (filtered && mustCount == 0) throw kit::Failure(o.words[0], "not in the text");
  const uint64_t minFreq = o.minFreq ? o.minFreq : 2;
  // A cluster that holds a word of the stop list is left out.
  auto stopped = [&](const std::string& words) {
    for (size_t at = 0; o.stop && at <= words.size();) {
      size_t blank = words.find(' ', at);
      if (blank == std::string::npos) blank = words.size();
      if (isStop(o, compared(o, std::string_view(words).substr(at, blank - at)))) return true;
      at = blank + 1;
    }
    return false;
  };
  Table t({{"freq", true}, {"files", true}, {"length", true}, {"cluster", false}});
  for (const ClusterRow& r : rows)
    if (!stopped(r.words)) t.add({num(r.count), num(r.files), num(r.length), r.words});
  std::string lengths =
      lo == hi ? std::to_string(lo) : std::to_string(lo) + "-" + std::to_string(hi);
  const bool phrases = o.query && !o.query->wordsOnly();
  std::string typed;
  for (const auto& w : o.words) typed += (typed.empty() ? "" : ",") + w;
  std::string title = (phrases ? "Clusters of \"" + typed + "\""
                               : "Clusters of " + lengths + " words" +
                                     (filtered ? " holding " + o.words[0] : std::string())) +
                      " in " + text.shownName + " (" + grouped(tokens) + " words; at least " +
                      grouped(minFreq) + " times)";
  t.write(out, o.tsv, title, wrapped(note, 79));
}

}  // namespace korpix
