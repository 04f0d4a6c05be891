// Sorting the lines of a text in memory on several threads, shared by ORDNA and the command
// processor's SORT: a 16-byte line table built in parallel, cut into buckets by sampled
// splitters, each bucket sorted and copied out by any thread, the blocks handed on in order.
#pragma once

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace linesort {

// One line: its first key bytes as a number (compared first), then where it is in the text:
// the offset in the upper 40 bits, the length in the lower 24 (kLong: longer, found again by
// looking for its line end).
struct Line {
  uint64_t key;
  uint64_t spot;
};

inline constexpr uint64_t kLong = (uint64_t{1} << 24) - 1;
inline constexpr size_t kMaxText = size_t{1} << 40;  // the largest text a table can describe

// A text that a line table points into.
struct Text {
  const char* base;
  size_t size;
  const char* at(const Line& l) const { return base + (l.spot >> 24); }
  size_t length(const Line& l) const {
    size_t len = l.spot & kLong;
    if (len < kLong) return len;
    size_t from = (l.spot >> 24) + kLong;
    auto* nl = static_cast<const char*>(std::memchr(base + from, '\n', size - from));
    return nl ? static_cast<size_t>(nl - at(l)) : size - (l.spot >> 24);
  }
  std::string_view line(const Line& l) const { return {at(l), length(l)}; }
};

// A line table that leaves its entries uninitialised until the workers fill them.
struct Table {
  std::unique_ptr<Line[]> lines;
  size_t count = 0;
  Line* begin() { return lines.get(); }
  Line* end() { return lines.get() + count; }
};

// Runs fn(0) ... fn(parts - 1) on their own threads (the last on the calling one) and rethrows
// the first exception.
inline void parallel(size_t parts, const std::function<void(size_t)>& fn) {
  if (parts <= 1) return fn(0);
  std::vector<std::exception_ptr> errors(parts);
  std::vector<std::thread> threads;
  auto guarded = [&](size_t i) {
    try {
      fn(i);
    } catch (...) {
      errors[i] = std::current_exception();
    }
  };
  for (size_t i = 0; i + 1 < parts; ++i) threads.emplace_back(guarded, i);
  guarded(parts - 1);
  for (auto& t : threads) t.join();
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}

// How many bytes c there are in [p, p + n): counted in small lanes that the compiler turns into
// vector instructions, several times faster than a byte loop.
inline size_t countByte(const char* p, size_t n, char c) {
  size_t total = 0;
  constexpr size_t kLanes = 32, kRounds = 255;  // a lane's 8-bit count cannot overflow
  while (n >= kLanes) {
    size_t rounds = std::min(kRounds, n / kLanes);
    uint8_t lane[kLanes] = {};
    for (size_t r = 0; r < rounds; ++r, p += kLanes)
      for (size_t j = 0; j < kLanes; ++j) lane[j] = static_cast<uint8_t>(lane[j] + (p[j] == c));
    for (uint8_t v : lane) total += v;
    n -= rounds * kLanes;
  }
  for (; n > 0; --n) total += *p++ == c;
  return total;
}

// The text before the first `stop` byte (all of it when there is none), looked for on up to
// `workers` threads.
inline std::string_view before(std::string_view t, char stop, unsigned workers) {
  size_t parts = std::max<size_t>(1, std::min<size_t>(workers, t.size() >> 20));
  std::vector<size_t> found(parts, t.size());
  parallel(parts, [&](size_t i) {
    size_t from = t.size() / parts * i, to = i + 1 == parts ? t.size() : t.size() / parts * (i + 1);
    auto* z = static_cast<const char*>(std::memchr(t.data() + from, stop, to - from));
    if (z) found[i] = static_cast<size_t>(z - t.data());
  });
  return t.substr(0, *std::min_element(found.begin(), found.end()));
}

// The line table of a text (a last line without "\n" counts), keyed by keyOf(p, len), built on
// up to `workers` threads: each counts the lines of its part, then fills its share.
template <class KeyOf>
Table buildTable(std::string_view text, unsigned workers, KeyOf keyOf) {
  if (text.size() >= kMaxText) throw std::length_error("text too large to sort in memory");
  size_t parts = std::max<size_t>(1, std::min<size_t>(workers, text.size() >> 20));
  std::vector<size_t> cut(parts + 1, text.size());
  cut[0] = 0;
  for (size_t i = 1; i < parts; ++i) {
    size_t nl = text.find('\n', std::max(cut[i - 1], text.size() / parts * i));
    cut[i] = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  std::vector<size_t> first(parts + 1, 0);
  parallel(parts, [&](size_t i) {
    size_t n = countByte(text.data() + cut[i], cut[i + 1] - cut[i], '\n');
    if (cut[i + 1] == text.size() && cut[i + 1] > cut[i] && text.back() != '\n') ++n;
    first[i + 1] = n;
  });
  for (size_t i = 0; i < parts; ++i) first[i + 1] += first[i];
  Table t;
  t.count = first[parts];
  t.lines.reset(new Line[t.count]);
  parallel(parts, [&](size_t i) {
    const char* p = text.data() + cut[i];
    const char* end = text.data() + cut[i + 1];
    Line* out = t.lines.get() + first[i];
    while (p < end) {
      auto* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!nl) nl = end;
      auto len = static_cast<size_t>(nl - p);
      auto off = static_cast<uint64_t>(p - text.data());
      *out++ = Line{keyOf(p, len), off << 24 | std::min<uint64_t>(len, kLong)};
      p = nl + 1;
    }
  });
  return t;
}

namespace detail {

// Merges [a, aEnd) and [b, bEnd) into out on up to `parts` threads: the first range is cut in
// equal parts and each cut found in the second with lower_bound, so that lines of the first
// range still come before equal lines of the second (the merge stays stable).
template <class Less>
void merge(Line* a, Line* aEnd, Line* b, Line* bEnd, Line* out, size_t parts, Less less) {
  auto n = static_cast<size_t>(aEnd - a);
  parts = std::max<size_t>(1, std::min(parts, n / 4096));
  std::vector<Line*> cutA{a}, cutB{b};
  for (size_t i = 1; i < parts; ++i) {
    Line* at = a + n * i / parts;
    cutA.push_back(at);
    cutB.push_back(std::lower_bound(cutB.back(), bEnd, *at, less));
  }
  cutA.push_back(aEnd);
  cutB.push_back(bEnd);
  parallel(parts, [&](size_t i) {
    std::merge(cutA[i], cutA[i + 1], cutB[i], cutB[i + 1], out + (cutA[i] - a) + (cutB[i] - b),
               less);
  });
}

}  // namespace detail

// Sorts v[0 .. n) stably on up to `workers` threads: pieces sorted on their own threads, then
// merged pairwise with every thread taking part in each round. Takes n more lines' memory.
template <class Less>
void sort(Line* v, size_t n, unsigned workers, Less less) {
  size_t pieces = std::max<size_t>(1, std::min<size_t>(workers, n / 4096));
  std::vector<size_t> bounds;
  for (size_t i = 0; i <= pieces; ++i) bounds.push_back(n * i / pieces);
  parallel(pieces, [&](size_t i) { std::stable_sort(v + bounds[i], v + bounds[i + 1], less); });
  if (pieces == 1) return;
  std::unique_ptr<Line[]> tmp(new Line[n]);
  Line* from = v;
  Line* to = tmp.get();
  while (bounds.size() > 2) {
    std::vector<size_t> next;
    size_t pairs = (bounds.size() - 1) / 2;
    for (size_t i = 0; i + 1 < bounds.size(); i += 2) {
      next.push_back(bounds[i]);
      if (i + 2 >= bounds.size()) {  // an odd piece out is copied as it is
        std::copy(from + bounds[i], from + bounds[i + 1], to + bounds[i]);
        continue;
      }
      detail::merge(from + bounds[i], from + bounds[i + 1], from + bounds[i + 1],
                    from + bounds[i + 2], to + bounds[i], std::max<size_t>(1, workers / pairs),
                    less);
    }
    next.push_back(n);
    std::swap(from, to);
    bounds.swap(next);
  }
  if (from != v) {
    size_t parts = std::max<size_t>(1, std::min<size_t>(workers, n >> 16));
    parallel(parts, [&](size_t i) {
      std::copy(from + n * i / parts, from + n * (i + 1) / parts, v + n * i / parts);
    });
  }
}

// Fills blocks 0 .. blocks - 1 with fill(b, buf) on up to `workers` threads (the calling one
// among them), at most workers + 2 at a time, and hands each to emit(b, buf) in order: the
// thread that finishes the block next in line hands it on, with any that follow it and are
// ready, so no thread waits to be woken for each block. Emit is called by one thread at a time.
// An exception from either stops the work and is rethrown.
inline void inOrder(size_t blocks, unsigned workers,
                    const std::function<void(size_t, std::string&)>& fill,
                    const std::function<void(size_t, std::string&)>& emit) {
  if (workers <= 1 || blocks <= 1) {
    std::string buf;
    for (size_t b = 0; b < blocks; ++b) buf.clear(), fill(b, buf), emit(b, buf);
    return;
  }
  workers = static_cast<unsigned>(std::min<size_t>(workers, blocks));
  size_t slots = workers + 2;
  std::vector<std::string> slot(slots);
  std::vector<size_t> ready(slots, SIZE_MAX);  // which block a slot holds, once it is full
  std::mutex m;
  std::condition_variable cv;
  size_t next = 0, passed = 0;  // the next block to take; blocks handed on
  bool emitting = false;
  std::exception_ptr error;
  auto work = [&] {
    std::unique_lock lock(m);
    for (;;) {
      cv.wait(lock, [&] { return error || next >= blocks || next < passed + slots; });
      if (error || next >= blocks) return;
      size_t b = next++;
      lock.unlock();
      try {
        slot[b % slots].clear();
        fill(b, slot[b % slots]);
      } catch (...) {
        lock.lock();
        if (!error) error = std::current_exception();
        cv.notify_all();
        return;
      }
      lock.lock();
      ready[b % slots] = b;
      if (emitting) continue;
      emitting = true;
      while (!error && passed < blocks && ready[passed % slots] == passed) {
        size_t e = passed;
        lock.unlock();
        try {
          emit(e, slot[e % slots]);
          if (slot[e % slots].capacity() > (16 << 20)) std::string().swap(slot[e % slots]);
        } catch (...) {
          lock.lock();
          if (!error) error = std::current_exception();
          break;
        }
        lock.lock();
        ready[e % slots] = SIZE_MAX;
        passed = e + 1;
        cv.notify_all();
      }
      emitting = false;
      cv.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  for (auto& th : threads) th.join();
  if (error) std::rethrow_exception(error);
}

// Where sorted output may go in pieces at places known in advance: place(n) gives the place of
// the next n bytes (called in order, from one thread), put(at, bytes) copies bytes there and may
// be called from any number of threads at once.
struct Placer {
  std::function<size_t(size_t)> place;
  std::function<void(size_t, std::string_view)> put;
};

namespace detail {

// How many of the sorted a[0 .. n) are below k (orEqual: at most k), without branches to
// mispredict.
inline size_t countBelow(const uint64_t* a, size_t n, uint64_t k, bool orEqual) {
  if (n == 0) return 0;
  const uint64_t* base = a;
  while (n > 1) {
    size_t half = n / 2;
    base = (orEqual ? base[half - 1] <= k : base[half - 1] < k) ? base + half : base;
    n -= half;
  }
  return static_cast<size_t>(base - a) + (orEqual ? *base <= k : *base < k);
}

// Sorts a bucket stably: by the key alone first, then each run of equal keys by the whole line
// unless it is in order already (as runs of equal lines are).
template <class Less>
void sortBucket(Line* v, size_t n, Less less, bool keyDown) {
  auto byKey = [keyDown](const Line& a, const Line& b) {
    return keyDown ? a.key > b.key : a.key < b.key;
  };
  if (!std::is_sorted(v, v + n, byKey)) std::stable_sort(v, v + n, byKey);
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && v[j].key == v[i].key) ++j;
    if (j - i > 1 && !std::is_sorted(v + i, v + j, less)) std::stable_sort(v + i, v + j, less);
    i = j;
  }
}

}  // namespace detail

// Sorts the table stably by less and hands its lines, each with "\n", to sink in order, or to
// placer when there is one. keyDown says which way less orders the keys: a smaller key first
// (false) or a larger one (true). The lines are cut into buckets by splitters taken from a
// sample, each bucket sorted and copied out on its own by any worker: the order of the buckets
// and their sizes fix where every line goes, so nothing is merged at the end. A bucket that
// holds a large share of the text (many equal lines) is sorted on every worker first.
template <class Less>
void sortAndWrite(const Text& text, Table& t, unsigned workers, size_t blockBytes, Less less,
                  bool keyDown, const std::function<void(std::string_view)>& sink,
                  const Placer* placer = nullptr) {
  const size_t n = t.count;
  if (n == 0) return;
  workers = std::max(1u, workers);
  size_t buckets = std::clamp<size_t>(n / 8192, 1, 65535);
  if (n >= size_t{8192} * workers) buckets = std::max<size_t>(buckets, 4 * workers);
  // The splitters: every 16th of an evenly spread sample, in order.
  std::vector<Line> splitters;
  if (buckets > 1) {
    size_t over = 16, samples = std::min(n, buckets * over);
    std::vector<Line> sample(samples);
    for (size_t i = 0; i < samples; ++i) sample[i] = t.lines[(2 * i + 1) * n / (2 * samples)];
    std::sort(sample.begin(), sample.end(), less);
    for (size_t b = 1; b < buckets; ++b) splitters.push_back(sample[b * samples / buckets]);
  }
  std::vector<uint64_t> keys;  // the splitters' keys, rising
  for (const Line& s : splitters) keys.push_back(keyDown ? ~s.key : s.key);
  // A line's bucket: how many splitters it does not come before; ties on the key are settled
  // by the whole line.
  auto bucketOf = [&](const Line& l) -> size_t {
    uint64_t k = keyDown ? ~l.key : l.key;
    size_t lo = detail::countBelow(keys.data(), keys.size(), k, false);
    size_t hi = detail::countBelow(keys.data() + lo, keys.size() - lo, k, true) + lo;
    if (lo == hi) return lo;
    return static_cast<size_t>(std::upper_bound(splitters.begin() + static_cast<ptrdiff_t>(lo),
                                                splitters.begin() + static_cast<ptrdiff_t>(hi), l,
                                                less) -
                               splitters.begin());
  };
  // Each part of the table notes its lines' buckets and counts their lines and bytes.
  size_t parts = std::max<size_t>(1, std::min<size_t>(workers, n / 4096));
  std::vector<size_t> cut(parts + 1);
  for (size_t p = 0; p <= parts; ++p) cut[p] = n * p / parts;
  std::unique_ptr<uint16_t[]> id(new uint16_t[n]);
  std::vector<size_t> count(parts * buckets), bytes(parts * buckets);
  parallel(parts, [&](size_t p) {
    size_t* c = count.data() + p * buckets;
    size_t* sz = bytes.data() + p * buckets;
    for (size_t i = cut[p]; i < cut[p + 1]; ++i) {
      size_t b = bucketOf(t.lines[i]);
      id[i] = static_cast<uint16_t>(b);
      ++c[b];
      sz[b] += text.length(t.lines[i]) + 1;
    }
  });
  // Where each part's lines of each bucket go, and where each bucket starts.
  std::vector<size_t> first(buckets + 1), place(buckets + 1), at(parts * buckets);
  for (size_t b = 0; b < buckets; ++b) {
    size_t lines = 0, size = 0;
    for (size_t p = 0; p < parts; ++p) {
      at[p * buckets + b] = first[b] + lines;
      lines += count[p * buckets + b];
      size += bytes[p * buckets + b];
    }
    first[b + 1] = first[b] + lines;
    place[b + 1] = place[b] + size;
  }
  {
    std::unique_ptr<Line[]> into(new Line[n]);
    parallel(parts, [&](size_t p) {
      size_t* to = at.data() + p * buckets;
      for (size_t i = cut[p]; i < cut[p + 1]; ++i) into[to[id[i]]++] = t.lines[i];
    });
    id.reset();
    t.lines.swap(into);
  }
  Line* v = t.lines.get();
  // The pieces handed out: a bucket, or a slice of a large bucket that is sorted already.
  struct Piece {
    size_t from, to, place;
    bool sorted;
  };
  std::vector<Piece> pieces;
  size_t large = std::max<size_t>(65536, 2 * n / buckets);
  for (size_t b = 0; b < buckets; ++b) {
    size_t m = first[b + 1] - first[b];
    if (workers == 1 || m <= large) {
      pieces.push_back({first[b], first[b + 1], place[b], false});
      continue;
    }
    sort(v + first[b], m, workers, less);
    size_t from = first[b], spot = place[b];
    while (from < first[b + 1]) {
      size_t to = std::min(first[b + 1], from + large / 4), size = 0;
      for (size_t i = from; i < to; ++i) size += text.length(v[i]) + 1;
      pieces.push_back({from, to, spot, true});
      from = to, spot += size;
    }
  }
  size_t start = placer ? placer->place(place[buckets]) : 0;
  std::vector<char> alone(pieces.size());  // pieces too large to gather: written line by line
  inOrder(
      pieces.size(), workers,
      [&](size_t k, std::string& buf) {
        const Piece& pc = pieces[k];
        if (!pc.sorted) detail::sortBucket(v + pc.from, pc.to - pc.from, less, keyDown);
        size_t put = start + pc.place;
        for (size_t i = pc.from; i < pc.to; ++i) {
          std::string_view l = text.line(v[i]);
          if (!placer && buf.size() + l.size() + 1 > 2 * blockBytes) {
            alone[k] = 1;
            buf.clear();
            return;
          }
          if (placer && buf.size() + l.size() + 1 > blockBytes && !buf.empty()) {
            placer->put(put, buf);
            put += buf.size();
            buf.clear();
          }
          if (placer && l.size() + 1 > blockBytes) {
            placer->put(put, l);
            placer->put(put + l.size(), "\n");
            put += l.size() + 1;
            continue;
          }
          buf.append(l);
          buf += '\n';
        }
        if (placer && !buf.empty()) placer->put(put, buf), buf.clear();
      },
      [&](size_t k, std::string& buf) {
        if (placer) return;
        if (!alone[k]) return sink(buf);
        for (size_t i = pieces[k].from; i < pieces[k].to; ++i) sink(text.line(v[i])), sink("\n");
      });
}

// The threads to use: QUARLEX_THREADS when set, else the processors this process may run on.
inline unsigned workerCount() {
  if (const char* env = std::getenv("QUARLEX_THREADS")) {
    long n = std::strtol(env, nullptr, 10);
    if (n >= 1) return static_cast<unsigned>(std::min(n, 256L));
  }
  cpu_set_t cpus;
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
    return static_cast<unsigned>(CPU_COUNT(&cpus));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace linesort
