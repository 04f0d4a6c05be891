// Sorting the lines of a text in memory on several threads, shared by ORDNA and the command
// processor's SORT: a 16-byte line table built in parallel, a stable parallel merge sort, and
// the sorted lines gathered into blocks by several threads and handed on in order.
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

// Sorts the table stably on up to `workers` threads: pieces sorted on their own threads, then
// merged pairwise with every thread taking part in each round. Takes one more table's memory.
// With lastTwo the last round is left out: the table then holds two sorted runs, split where
// the returned index says (the end of the table when it is one run).
template <class Less>
size_t sort(Table& t, unsigned workers, Less less, bool lastTwo = false) {
  size_t n = t.count;
  size_t pieces = std::max<size_t>(1, std::min<size_t>(workers, n / 4096));
  std::vector<size_t> bounds;
  for (size_t i = 0; i <= pieces; ++i) bounds.push_back(n * i / pieces);
  Line* v = t.lines.get();
  parallel(pieces, [&](size_t i) { std::stable_sort(v + bounds[i], v + bounds[i + 1], less); });
  if (pieces == 1) return n;
  std::unique_ptr<Line[]> tmp(new Line[n]);
  Line* from = v;
  Line* to = tmp.get();
  while (bounds.size() > (lastTwo ? 3 : 2)) {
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
  if (from != v) t.lines.swap(tmp);
  return bounds.size() > 2 ? bounds[1] : n;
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

// Hands the lines of a sorted table to sink in order, each with "\n", in blocks of about
// blockBytes gathered on up to `workers` threads. A line longer than a block goes out by itself
// as a view of the text.
inline void write(const Text& text, Table& t, unsigned workers, size_t blockBytes,
                  const std::function<void(std::string_view)>& sink) {
  const Line* lines = t.lines.get();
  // The blocks: [start[b], start[b + 1]) lines, cut where the bytes would pass blockBytes.
  std::vector<size_t> start{0};
  size_t bytes = 0;
  for (size_t i = 0; i < t.count; ++i) {
    size_t len = text.length(lines[i]) + 1;
    if (i > start.back() && bytes + len > blockBytes) start.push_back(i), bytes = 0;
    bytes += len;
  }
  start.push_back(t.count);
  auto alone = [&](size_t b) {
    return start[b + 1] - start[b] == 1 && text.length(lines[start[b]]) + 1 > blockBytes;
  };
  inOrder(
      t.count == 0 ? 0 : start.size() - 1, t.count < 4096 ? 1 : workers,
      [&](size_t b, std::string& s) {
        if (alone(b)) return;
        for (size_t i = start[b]; i < start[b + 1]; ++i) {
          std::string_view l = text.line(lines[i]);
          s.append(l);
          s += '\n';
        }
      },
      [&](size_t b, std::string& s) {
        if (alone(b))
          sink(text.line(lines[start[b]])), sink("\n");
        else
          sink(s);
      });
}

// Sorts the table as sort() does and hands its lines to sink in order as write() does, with
// the last merge done while the output is gathered: each block merges its share of the two
// runs (found by binary search, ties to the first run, so the order stays stable), and the
// first blocks leave while later ones are still merged.
template <class Less>
void sortAndWrite(const Text& text, Table& t, unsigned workers, size_t blockBytes, Less less,
                  const std::function<void(std::string_view)>& sink) {
  size_t mid = sort(t, workers, less, true);
  size_t n = t.count;
  if (mid >= n) return write(text, t, workers, blockBytes, sink);
  const Line* a = t.lines.get();
  const Line* b = a + mid;
  size_t na = mid, nb = n - mid;
  // How many lines of the first run come among the first k of the merge.
  auto fromFirst = [&](size_t k) {
    size_t lo = k > nb ? k - nb : 0, hi = std::min(k, na);
    while (lo < hi) {
      size_t m = lo + (hi - lo) / 2;
      if (!less(b[k - m - 1], a[m]))
        lo = m + 1;
      else
        hi = m;
    }
    return lo;
  };
  size_t average = std::max<size_t>(1, text.size / n);
  size_t per = std::clamp<size_t>(blockBytes / average, 64, 1 << 16);
  size_t blocks = (n + per - 1) / per;
  std::vector<std::vector<Line>> large(blocks);  // blocks too large to copy: written line by line
  inOrder(
      blocks, workers,
      [&](size_t k, std::string& buf) {
        size_t k0 = k * per, k1 = std::min(n, k0 + per);
        size_t i0 = fromFirst(k0), i1 = fromFirst(k1);
        std::vector<Line> merged(k1 - k0);
        std::merge(a + i0, a + i1, b + (k0 - i0), b + (k1 - i1), merged.begin(), less);
        size_t bytes = 0;
        for (const Line& l : merged) bytes += text.length(l) + 1;
        if (bytes > 2 * blockBytes) {
          large[k] = std::move(merged);
          return;
        }
        buf.reserve(bytes);
        for (const Line& l : merged) {
          buf.append(text.line(l));
          buf += '\n';
        }
      },
      [&](size_t k, std::string& buf) {
        if (large[k].empty()) return sink(buf);
        for (const Line& l : large[k]) sink(text.line(l)), sink("\n");
        std::vector<Line>().swap(large[k]);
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
