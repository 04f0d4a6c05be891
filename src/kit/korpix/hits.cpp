// The concordance's hits sorted within a memory bound: small records gathered per worker, sorted
// runs in temporary files when a worker's share is full, and one merge of every run and of what
// stayed in memory.
#include "kit/korpix/hits.h"

#include <algorithm>

#include "kit/common/parallel.h"
#include "kit/korpix/index_io.h"
#include "kit/korpix/lists.h"

namespace korpix {

void appendHitKeys(std::string& out, const std::vector<int>& keys,
                   const std::vector<std::string_view>& words, size_t first, size_t last) {
  for (int k : keys) {
    if (k == kHitSide) {
      for (size_t i = first; i <= last; ++i) {
        if (i > first) out += ' ';
        out += words[i];
      }
    } else if (k < kHitSide) {
      const auto nth = static_cast<size_t>(kHitSide - k);  // 1 to 5 words before the hit
      if (nth <= first) out += words[first - nth];
    } else {
      const auto nth = static_cast<size_t>(k - kHitSide);
      if (last + nth < words.size()) out += words[last + nth];
    }
    out += '\0';
  }
}

namespace {

// A hit as it is sorted: its place, its line (within its chunk, or in its file), its text order
// and where its keys are in its feeder's bytes; prefix holds the keys' first eight bytes as a
// number, so that most comparisons need no more.
struct Rec {
  uint64_t prefix, start, line, order;
  uint32_t file, len, keyAt, keyLen;
};

uint64_t prefixOf(std::string_view k) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v = v << 8 | (i < k.size() ? static_cast<uint8_t>(k[i]) : 0u);
  return v;
}

// Whether a hit goes before another: by its keys, then in text order.
bool goesBefore(uint64_t pa, std::string_view ka, uint64_t oa, uint64_t pb, std::string_view kb,
                uint64_t ob) {
  if (pa != pb) return pa < pb;
  int c = ka.compare(kb);
  return c != 0 ? c < 0 : oa < ob;
}

// One sorted sequence of hits for the merge: what stayed in memory, or a run on disk.
class Source {
 public:
  virtual ~Source() = default;
  // Moves to the next hit; false at the end.
  virtual bool next() = 0;
  uint64_t prefix = 0, order = 0;
  std::string_view key;
  Place place{};
};

class MemorySource : public Source {
 public:
  MemorySource(const std::vector<Rec>& recs, const std::string& keys)
      : at_(recs.data()), end_(recs.data() + recs.size()), keys_(keys) {}
  bool next() override {
    if (at_ == end_) return false;
    const Rec& r = *at_++;
    prefix = r.prefix, order = r.order;
    key = std::string_view(keys_).substr(r.keyAt, r.keyLen);
    place = Place{r.file, r.start, r.start + r.len, r.line};
    return true;
  }

 private:
  const Rec* at_;
  const Rec* end_;
  const std::string& keys_;
};

class RunSource : public Source {
 public:
  RunSource(const kix::Spill& s, uint64_t at, uint64_t bytes, uint64_t count)
      : r_(s, at, bytes), left_(count) {}
  bool next() override {
    if (left_ == 0) return false;
    --left_;
    uint64_t start = r_.get<uint64_t>(), line = r_.get<uint64_t>();
    order = r_.get<uint64_t>();
    uint32_t file = r_.get<uint32_t>(), len = r_.get<uint32_t>(), keyLen = r_.get<uint32_t>();
    buf_.resize(keyLen);
    r_.take(buf_.data(), keyLen);
    key = buf_;
    prefix = prefixOf(key);
    place = Place{file, start, start + len, line};
    return true;
  }

 private:
  kix::SpillReader r_;
  uint64_t left_;
  std::string buf_;
};

template <class T>
void putField(std::string& s, T v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

// A feeder's hits in memory, and the runs it has written.
struct HitSort::Feeder {
  std::vector<Rec> recs;
  std::string keys;
  std::unique_ptr<kix::Spill> spill;
  struct Run {
    uint64_t at, bytes, count;
  };
  std::vector<Run> runs;
  void sort() {
    std::sort(recs.begin(), recs.end(), [this](const Rec& a, const Rec& b) {
      return goesBefore(a.prefix, std::string_view(keys).substr(a.keyAt, a.keyLen), a.order,
                        b.prefix, std::string_view(keys).substr(b.keyAt, b.keyLen), b.order);
    });
  }
};

HitSort::HitSort(size_t memory, unsigned feeders) {
  const unsigned n = std::max(1u, feeders);
  limit_ =
      std::min<size_t>(memory / n, size_t{1} << 31);  // a feeder's keys are numbered in 32 bits
  for (unsigned i = 0; i < n; ++i) feeders_.push_back(std::make_unique<Feeder>());
}

HitSort::~HitSort() = default;

void HitSort::add(unsigned fi, const Place& p, uint64_t order, std::string_view keys) {
  Feeder& f = *feeders_[fi];
  const bool growRecs = f.recs.size() == f.recs.capacity();
  const bool growKeys = f.keys.size() + keys.size() > f.keys.capacity();
  if (growRecs || growKeys) {
    // The tables double while the old and the new one together stay within the feeder's share;
    // else its hits go to a run and the tables are used again.
    const size_t rc = f.recs.capacity(), kc = f.keys.capacity();
    const size_t rc2 = growRecs ? std::max<size_t>(1024, 2 * rc) : rc;
    const size_t kc2 =
        growKeys ? std::max({size_t{1} << 16, 2 * kc, f.keys.size() + keys.size()}) : kc;
    const size_t peak = std::max((rc + rc2) * sizeof(Rec) + kc2, rc2 * sizeof(Rec) + kc + kc2);
    if (peak > limit_ && !f.recs.empty()) spill(f);
    if (f.recs.size() == f.recs.capacity()) f.recs.reserve(rc2);
    if (f.keys.size() + keys.size() > f.keys.capacity()) f.keys.reserve(kc2);
  }
  f.recs.push_back(Rec{prefixOf(keys), p.start, p.line, order, p.file,
                       static_cast<uint32_t>(p.end - p.start), static_cast<uint32_t>(f.keys.size()),
                       static_cast<uint32_t>(keys.size())});
  f.keys.append(keys);
}

void HitSort::spill(Feeder& f) {
  f.sort();
  if (!f.spill) f.spill = std::make_unique<kix::Spill>();
  const uint64_t at = f.spill->size();
  std::string rec;
  size_t unwritten = 0;
  for (const Rec& r : f.recs) {
    rec.clear();
    putField(rec, r.start), putField(rec, r.line), putField(rec, r.order);
    putField(rec, r.file), putField(rec, r.len), putField(rec, r.keyLen);
    rec.append(f.keys, r.keyAt, r.keyLen);
    f.spill->put(rec);
    // Written every 256 KB, so that the buffers of every feeder stay small beside its share.
    if ((unwritten += rec.size()) >= (256 << 10)) f.spill->flush(), unwritten = 0;
  }
  f.spill->flush();
  f.runs.push_back(Feeder::Run{at, f.spill->size() - at, f.recs.size()});
  f.recs.clear(), f.keys.clear();
}

uint64_t HitSort::size() const {
  uint64_t n = 0;
  for (const auto& f : feeders_) {
    n += f->recs.size();
    for (const auto& r : f->runs) n += r.count;
  }
  return n;
}

size_t HitSort::runs() const {
  size_t n = 0;
  for (const auto& f : feeders_) n += f->runs.size();
  return n;
}

void HitSort::sorted(const std::vector<uint64_t>& lineBase, size_t block,
                     const std::function<void(const std::vector<Place>&)>& f) {
  kit::parallel(feeders_.size(), [&](size_t i) { feeders_[i]->sort(); });
  std::vector<std::unique_ptr<Source>> sources;
  for (const auto& fd : feeders_) {
    for (const auto& r : fd->runs)
      sources.push_back(std::make_unique<RunSource>(*fd->spill, r.at, r.bytes, r.count));
    if (!fd->recs.empty()) sources.push_back(std::make_unique<MemorySource>(fd->recs, fd->keys));
  }
  // A heap of the sources by their next hit, the first on top.
  auto after = [](const Source* a, const Source* b) {
    return goesBefore(b->prefix, b->key, b->order, a->prefix, a->key, a->order);
  };
  std::vector<Source*> heap;
  for (auto& s : sources)
    if (s->next()) heap.push_back(s.get());
  std::make_heap(heap.begin(), heap.end(), after);
  std::vector<Place> out;
  out.reserve(block);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), after);
    Source* s = heap.back();
    Place p = s->place;
    if (!lineBase.empty()) p.line += lineBase[s->order >> 32];
    out.push_back(p);
    if (s->next())
      std::push_heap(heap.begin(), heap.end(), after);
    else
      heap.pop_back();
    if (out.size() == block) f(out), out.clear();
  }
  if (!out.empty()) f(out);
}

}  // namespace korpix
