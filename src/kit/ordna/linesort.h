// Sorting the lines of a text in memory on several threads, shared by ORDNA and the command
// processor's SORT: a table of where the lines are, built in parallel and cut into buckets by
// sampled splitters as it is built, each bucket sorted and copied out by any thread.
#pragma once

#include <sched.h>
#include <sys/mman.h>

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
    bool past = orEqual ? base[half - 1] <= k : base[half - 1] < k;
    base += half & (size_t{0} - static_cast<size_t>(past));  // a mask, not a branch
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

// Sorts the lines of a text (a last line without "\n" counts) stably by less and hands them,
// each with "\n", to sink in order, or to placer when there is one. keyOf(p, len) is a line's
// key, and keyDown says which way less orders keys: a smaller key first (false) or a larger
// one (true). Splitters taken from a sample of the text cut the lines into buckets as the line
// table is built; each bucket is then sorted and copied out on its own by any worker: the order
// of the buckets and their sizes fix where every line goes, so nothing is merged at the end. A
// bucket that holds a large share of the lines (many equal ones) is sorted on every worker first.
template <class KeyOf, class Less>
void sortAndWrite(std::string_view all, unsigned workers, size_t blockBytes, KeyOf keyOf, Less less,
                  bool keyDown, const std::function<void(std::string_view)>& sink,
                  const Placer* placer = nullptr) {
  if (all.empty()) return;
  if (all.size() >= kMaxText) throw std::length_error("text too large to sort in memory");
  const Text text{all.data(), all.size()};
  const char* base = all.data();
  const size_t size = all.size();
  workers = std::max(1u, workers);
  auto lineAt = [&](size_t start) {  // the line that starts there, with its length noted
    auto* nl = static_cast<const char*>(std::memchr(base + start, '\n', size - start));
    size_t len = nl ? static_cast<size_t>(nl - base) - start : size - start;
    return Line{keyOf(base + start, len), uint64_t{start} << 24 | std::min<uint64_t>(len, kLong)};
  };
  // The text in parts cut at line ends, and how many lines each holds (a first pass that also
  // brings the text in on every worker).
  size_t parts = std::max<size_t>(1, std::min<size_t>(workers, size >> 20));
  std::vector<size_t> cut(parts + 1, size);
  cut[0] = 0;
  for (size_t i = 1; i < parts; ++i) {
    size_t from = std::max(cut[i - 1], size / parts * i);
    auto* nl = static_cast<const char*>(std::memchr(base + from, '\n', size - from));
    cut[i] = nl ? static_cast<size_t>(nl - base) + 1 : size;
  }
  std::vector<size_t> firstOf(parts + 1, 0);
  parallel(parts, [&](size_t i) {
    // A mapped text's pages are mapped in one call per part, not one fault per few pages.
    auto page = reinterpret_cast<uintptr_t>(base + cut[i]) & ~uintptr_t{4095};
    ::madvise(reinterpret_cast<void*>(page), reinterpret_cast<uintptr_t>(base + cut[i + 1]) - page,
              MADV_POPULATE_READ);
    size_t k = countByte(base + cut[i], cut[i + 1] - cut[i], '\n');
    if (cut[i + 1] == size && cut[i + 1] > cut[i] && base[size - 1] != '\n') ++k;
    firstOf[i + 1] = k;
  });
  for (size_t i = 0; i < parts; ++i) firstOf[i + 1] += firstOf[i];
  const size_t n = firstOf[parts];
  size_t buckets = std::clamp<size_t>(n / 4096, 1, 65535);
  if (n >= size_t{4096} * workers) buckets = std::clamp<size_t>(buckets, 4 * workers, 65535);
  // The splitters: lines found at evenly spread places (each place looked at within its own
  // stretch, so a long line is not searched again and again), sorted, every 16th kept.
  std::vector<Line> splitters;
  if (buckets > 1) {
    size_t want = buckets * 16, stretch = std::max<size_t>(1, size / want);
    std::vector<std::vector<Line>> found(parts);
    parallel(parts, [&](size_t part) {
      std::vector<Line>& mine = found[part];
      for (size_t i = want * part / parts; i < want * (part + 1) / parts; ++i) {
        size_t at = i * (size / want), start = 0;
        if (at > 0) {
          auto* nl = static_cast<const char*>(
              std::memchr(base + at - 1, '\n', std::min(stretch, size - at + 1)));
          if (!nl) continue;
          start = static_cast<size_t>(nl - base) + 1;
        }
        if (start >= size || (!mine.empty() && mine.back().spot >> 24 == start)) continue;
        mine.push_back(lineAt(start));
      }
    });
    std::vector<Line> sample;
    for (auto& f : found) sample.insert(sample.end(), f.begin(), f.end());
    sort(sample.data(), sample.size(), workers, less);
    buckets = std::min(buckets, std::max<size_t>(1, sample.size() / 4));
    for (size_t b = 1; b < buckets; ++b) splitters.push_back(sample[b * sample.size() / buckets]);
  }
  std::vector<uint64_t> keys;  // the splitters' keys, rising
  for (const Line& l : splitters) keys.push_back(keyDown ? ~l.key : l.key);
  // A line's bucket: how many splitters it does not come before; ties on the key are settled
  // by the whole line.
  auto bucketOf = [&](const Line& l) -> size_t {
    uint64_t k = keyDown ? ~l.key : l.key;
    size_t lo = detail::countBelow(keys.data(), keys.size(), k, false);
    if (lo == keys.size() || keys[lo] != k) return lo;
    size_t hi = lo + detail::countBelow(keys.data() + lo, keys.size() - lo, k, true);
    return static_cast<size_t>(std::upper_bound(splitters.begin() + static_cast<ptrdiff_t>(lo),
                                                splitters.begin() + static_cast<ptrdiff_t>(hi), l,
                                                less) -
                               splitters.begin());
  };
  // Each part notes where its lines are and their buckets, and counts each bucket's lines and
  // bytes.
  std::unique_ptr<uint64_t[]> spots(new uint64_t[n]);
  std::unique_ptr<uint16_t[]> ids(new uint16_t[n]);
  std::vector<size_t> count(parts * buckets), bytes(parts * buckets);
  parallel(parts, [&](size_t i) {
    size_t* c = count.data() + i * buckets;
    size_t* sz = bytes.data() + i * buckets;
    uint64_t* sp = spots.get() + firstOf[i];
    uint16_t* id = ids.get() + firstOf[i];
    const char* p = base + cut[i];
    const char* end = base + cut[i + 1];
    for (; p < end; ++sp, ++id) {
      auto* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!nl) nl = end;
      auto len = static_cast<size_t>(nl - p);
      Line l{keyOf(p, len), static_cast<uint64_t>(p - base) << 24 | std::min<uint64_t>(len, kLong)};
      size_t b = buckets > 1 ? bucketOf(l) : 0;
      *sp = l.spot;
      *id = static_cast<uint16_t>(b);
      ++c[b];
      sz[b] += len + 1;
      p = nl + 1;
    }
  });
  // Where each part's lines of each bucket go, and where each bucket starts.
  std::vector<size_t> first(buckets + 1), place(buckets + 1), at(parts * buckets);
  for (size_t b = 0; b < buckets; ++b) {
    size_t lines = 0, sum = 0;
    for (size_t i = 0; i < parts; ++i) {
      at[i * buckets + b] = first[b] + lines;
      lines += count[i * buckets + b];
      sum += bytes[i * buckets + b];
    }
    first[b + 1] = first[b] + lines;
    place[b + 1] = place[b] + sum;
  }
  std::unique_ptr<uint64_t[]> v(new uint64_t[n]);
  parallel(parts, [&](size_t i) {
    size_t* to = at.data() + i * buckets;
    for (size_t k = firstOf[i]; k < firstOf[i + 1]; ++k) v[to[ids[k]]++] = spots[k];
  });
  ids.reset();
  spots.reset();
  auto lineOf = [&](uint64_t spot) {
    Line l{0, spot};
    l.key = keyOf(text.at(l), text.length(l));
    return l;
  };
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
    uint64_t* w = v.get() + first[b];
    std::unique_ptr<Line[]> lines(new Line[m]);
    size_t slices = std::min<size_t>(workers, m / 4096);
    std::vector<char> ascending(slices, 1);
    parallel(slices, [&](size_t i) {
      size_t from = m * i / slices, to = m * (i + 1) / slices;
      for (size_t k = from; k < to; ++k) lines[k] = lineOf(w[k]);
      for (size_t k = std::max<size_t>(from, 1); k < to && ascending[i]; ++k)
        if (less(lines[k], lines[k - 1])) ascending[i] = 0;
    });
    bool sorted = std::all_of(ascending.begin(), ascending.end(), [](char c) { return c; });
    for (size_t i = 1; i < slices && sorted; ++i)
      sorted = !less(lines[m * i / slices], lines[m * i / slices - 1]);
    if (!sorted) {
      sort(lines.get(), m, workers, less);
      for (size_t k = 0; k < m; ++k) w[k] = lines[k].spot;
    }
    lines.reset();
    size_t from = first[b], spot = place[b];
    while (from < first[b + 1]) {
      size_t to = std::min(first[b + 1], from + large / 4), sum = 0;
      for (size_t k = from; k < to; ++k) sum += text.length(Line{0, v[k]}) + 1;
      pieces.push_back({from, to, spot, true});
      from = to, spot += sum;
    }
  }
  size_t start = placer ? placer->place(place[buckets]) : 0;
  std::vector<char> alone(pieces.size());  // pieces too large to gather: written line by line
  std::vector<std::vector<Line>> order(pieces.size());  // their lines, in order
  inOrder(
      pieces.size(), workers,
      [&](size_t k, std::string& buf) {
        const Piece& pc = pieces[k];
        thread_local std::vector<Line> lines;
        lines.clear();
        for (size_t i = pc.from; i < pc.to; ++i) {
          if (i + 16 < pc.to) {  // the lines are all over the text: ask for them early
            const char* ahead = base + (v[i + 16] >> 24);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
          }
          lines.push_back(pc.sorted ? Line{0, v[i]} : lineOf(v[i]));
        }
        if (!pc.sorted) detail::sortBucket(lines.data(), lines.size(), less, keyDown);
        size_t put = start + pc.place;
        for (const Line& l : lines) {
          std::string_view s = text.line(l);
          if (!placer && buf.size() + s.size() + 1 > 2 * blockBytes) {
            alone[k] = 1;
            order[k] = lines;
            buf.clear();
            return;
          }
          if (placer && buf.size() + s.size() + 1 > blockBytes && !buf.empty()) {
            placer->put(put, buf);
            put += buf.size();
            buf.clear();
          }
          if (placer && s.size() + 1 > blockBytes) {
            placer->put(put, s);
            placer->put(put + s.size(), "\n");
            put += s.size() + 1;
            continue;
          }
          buf.append(s);
          buf += '\n';
        }
        if (placer && !buf.empty()) placer->put(put, buf), buf.clear();
        if (lines.capacity() > (size_t{1} << 20)) std::vector<Line>().swap(lines);
      },
      [&](size_t k, std::string& buf) {
        if (placer) return;
        if (!alone[k]) return sink(buf);
        for (const Line& l : order[k]) sink(text.line(l)), sink("\n");
        std::vector<Line>().swap(order[k]);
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
