// Sorting one batch in memory: a line table keyed by the first eight bytes, pieces sorted on
// separate threads and then merged pairwise, also in parallel.
#include <algorithm>
#include <cstring>
#include <thread>

#include "kit/ordna/ordna.h"

namespace ordna {

namespace {

uint64_t keyOf(const char* p, size_t len) {
  unsigned char b[8] = {};
  std::memcpy(b, p, std::min<size_t>(len, 8));
  uint64_t k = 0;
  for (unsigned char c : b) k = (k << 8) | c;
  return k;
}

using Iter = std::vector<Line>::iterator;

// Merges [a, aEnd) and [b, bEnd) into out on up to `parts` threads: the first range is cut in
// equal parts, and each cut is found in the second range with lower_bound, so that lines of the
// first range still come before equal lines of the second (the merge stays stable).
template <class Less>
void parallelMerge(Iter a, Iter aEnd, Iter b, Iter bEnd, Iter out, size_t parts, Less less) {
  size_t n = static_cast<size_t>(aEnd - a);
  parts = std::max<size_t>(1, std::min(parts, n / 4096));
  std::vector<Iter> cutA{a}, cutB{b};
  for (size_t i = 1; i < parts; ++i) {
    Iter at = a + static_cast<ptrdiff_t>(n * i / parts);
    cutA.push_back(at);
    cutB.push_back(std::lower_bound(cutB.back(), bEnd, *at, less));
  }
  cutA.push_back(aEnd);
  cutB.push_back(bEnd);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < parts; ++i) {
    Iter to = out + (cutA[i] - a) + (cutB[i] - b);
    threads.emplace_back([=] { std::merge(cutA[i], cutA[i + 1], cutB[i], cutB[i + 1], to, less); });
  }
  for (auto& t : threads) t.join();
}

// Stable throughout: pieces sorted with stable_sort on their own threads, then merged pairwise
// with every thread taking part in each merge.
template <class Less>
void sortPieces(std::vector<Line>& lines, unsigned workers, Less less) {
  size_t n = lines.size();
  size_t pieces = std::max<size_t>(1, std::min<size_t>(workers, n / 4096));
  std::vector<size_t> bounds;
  for (size_t i = 0; i <= pieces; ++i) bounds.push_back(n * i / pieces);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < pieces; ++i)
    threads.emplace_back([&, i] {
      std::stable_sort(lines.begin() + static_cast<ptrdiff_t>(bounds[i]),
                       lines.begin() + static_cast<ptrdiff_t>(bounds[i + 1]), less);
    });
  for (auto& t : threads) t.join();
  if (pieces == 1) return;
  std::vector<Line> tmp(n);
  auto at = [](std::vector<Line>& v, size_t i) { return v.begin() + static_cast<ptrdiff_t>(i); };
  while (bounds.size() > 2) {
    std::vector<size_t> next;
    size_t pairs = (bounds.size() - 1) / 2;
    for (size_t i = 0; i + 1 < bounds.size(); i += 2) {
      next.push_back(bounds[i]);
      if (i + 2 >= bounds.size()) {  // an odd piece out is copied as it is
        std::copy(at(lines, bounds[i]), at(lines, bounds[i + 1]), at(tmp, bounds[i]));
        continue;
      }
      parallelMerge(at(lines, bounds[i]), at(lines, bounds[i + 1]), at(lines, bounds[i + 1]),
                    at(lines, bounds[i + 2]), at(tmp, bounds[i]),
                    std::max<size_t>(1, workers / pairs), less);
    }
    next.push_back(n);
    lines.swap(tmp);
    bounds.swap(next);
  }
}

}  // namespace

bool lessThan(const Line& a, const Line& b) {
  if (a.key != b.key) return a.key < b.key;
  if (a.len > 8 && b.len > 8) {
    int c = std::memcmp(a.p + 8, b.p + 8, std::min(a.len, b.len) - 8);
    if (c != 0) return c < 0;
  }
  return a.len < b.len;
}

std::vector<Line> splitLines(std::string_view text) {
  std::vector<Line> lines;
  lines.reserve(text.size() / 48 + 1);
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    auto* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!nl) nl = end;  // the last line of a text without a final line end
    size_t len = static_cast<size_t>(nl - p);
    lines.push_back(Line{keyOf(p, len), p, len});
    p = nl == end ? end : nl + 1;
  }
  return lines;
}

void sortLines(std::vector<Line>& lines, bool reverse, unsigned workers) {
  if (reverse)
    sortPieces(lines, workers, [](const Line& a, const Line& b) { return lessThan(b, a); });
  else
    sortPieces(lines, workers, lessThan);
}

}  // namespace ordna
