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

// Sorting with ties kept in place: lines carry no index, so a tie keeps order only where the
// algorithm is stable; stable_sort and merge are.
template <class Less>
void sortPieces(std::vector<Line>& lines, unsigned workers, Less less) {
  size_t n = lines.size();
  size_t pieces = std::max<size_t>(1, std::min<size_t>(workers, n / 4096));
  std::vector<size_t> bounds;
  for (size_t i = 0; i <= pieces; ++i) bounds.push_back(n * i / pieces);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < pieces; ++i)
    threads.emplace_back([&, i] {
      std::stable_sort(lines.begin() + bounds[i], lines.begin() + bounds[i + 1], less);
    });
  for (auto& t : threads) t.join();
  std::vector<Line> tmp(n);
  while (bounds.size() > 2) {
    std::vector<size_t> next;
    threads.clear();
    for (size_t i = 0; i + 1 < bounds.size(); i += 2) {
      next.push_back(bounds[i]);
      if (i + 2 >= bounds.size()) {  // an odd piece out is copied as it is
        std::copy(lines.begin() + bounds[i], lines.begin() + bounds[i + 1],
                  tmp.begin() + bounds[i]);
        continue;
      }
      threads.emplace_back([&, i] {
        std::merge(lines.begin() + bounds[i], lines.begin() + bounds[i + 1],
                   lines.begin() + bounds[i + 1], lines.begin() + bounds[i + 2],
                   tmp.begin() + bounds[i], less);
      });
    }
    next.push_back(n);
    for (auto& t : threads) t.join();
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
    size_t len = static_cast<size_t>(nl - p);
    lines.push_back(Line{keyOf(p, len), p, len});
    p = nl + 1;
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
