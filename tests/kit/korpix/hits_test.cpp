// The concordance's hit sort: hits from several feeders, sorted in memory or through runs on disk,
// come out in the order of their keys and, for equal keys, of the text, with their places and
// lines whole; and the keys a hit gets from the words around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "kit/korpix/hits.h"
#include "kit/korpix/lists.h"

namespace {

using korpix::HitSort;
using korpix::Place;

struct Fed {
  Place place;
  uint64_t order;
  std::string keys;
};

// Hits with few distinct keys (many equal, some sharing their first eight bytes), from `feeders`
// feeders, each feeder's hits in text order as the scan gives them.
std::vector<Fed> someHits(size_t n, unsigned feeders, std::mt19937& rng) {
  const std::vector<std::string> words = {"", "a", "lord", "lordship", "lordships", "the", "zz"};
  std::vector<Fed> hits;
  for (size_t i = 0; i < n; ++i) {
    std::string keys;
    for (int k = 0; k < 3; ++k) keys += words[rng() % words.size()] + '\0';
    const unsigned f = static_cast<unsigned>(i % feeders);
    const uint64_t order = (uint64_t{f} << 32) | (i / feeders);  // chunk f, its i/feeders-th hit
    hits.push_back(Fed{Place{f % 2, i * 10, i * 10 + 3 + i % 5, i / feeders}, order, keys});
  }
  return hits;
}

std::vector<Place> sortedBy(HitSort& sort, const std::vector<uint64_t>& lineBase) {
  std::vector<Place> got;
  sort.sorted(lineBase, 1000, [&](const std::vector<Place>& block) {
    EXPECT_LE(block.size(), 1000u);
    got.insert(got.end(), block.begin(), block.end());
  });
  return got;
}

TEST(HitSort, KeysThenTextOrderInMemoryAndThroughRuns) {
  std::mt19937 rng(7);
  const unsigned feeders = 3;
  const std::vector<Fed> hits = someHits(60000, feeders, rng);
  std::vector<Fed> want = hits;
  std::stable_sort(want.begin(), want.end(), [](const Fed& a, const Fed& b) {
    return std::tie(a.keys, a.order) < std::tie(b.keys, b.order);
  });
  const std::vector<uint64_t> lineBase = {1, 1001, 2001};  // where each chunk's lines start
  // Plenty of memory: no run; 64 KB: the hits of each feeder go to many runs.
  for (size_t memory : {size_t{1} << 30, size_t{64} << 10}) {
    HitSort sort(memory, feeders);
    for (const Fed& h : hits)
      sort.add(static_cast<unsigned>(h.order >> 32), h.place, h.order, h.keys);
    EXPECT_EQ(sort.size(), hits.size());
    if (memory < (1 << 20))
      EXPECT_GT(sort.runs(), 10u);
    else
      EXPECT_EQ(sort.runs(), 0u);
    const std::vector<Place> got = sortedBy(sort, lineBase);
    ASSERT_EQ(got.size(), want.size()) << memory;
    for (size_t i = 0; i < got.size(); ++i) {
      const Place& w = want[i].place;
      const Place& g = got[i];
      ASSERT_EQ(std::tie(g.file, g.start, g.end), std::tie(w.file, w.start, w.end))
          << "hit " << i << " with " << memory << " bytes";
      ASSERT_EQ(g.line, w.line + lineBase[want[i].order >> 32]) << "hit " << i;
    }
  }
}

TEST(HitSort, NoLineBaseKeepsTheLines) {
  HitSort sort(1 << 20, 1);
  sort.add(0, Place{0, 50, 55, 7}, 0, std::string("b\0", 2));
  sort.add(0, Place{0, 10, 12, 3}, 1, std::string("a\0", 2));
  const std::vector<Place> got = sortedBy(sort, {});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].line, 3u);
  EXPECT_EQ(got[1].line, 7u);
}

// The keys name the words around the hit, counted from its ends; a side without such a word has
// an empty key, which sorts before any word.
TEST(HitKeys, WordsAroundTheHit) {
  const std::vector<std::string_view> words = {"in", "the", "house", "of", "god"};
  struct Case {
    std::vector<int> keys;
    size_t first, last;
    std::string want;
  };
  const int C = korpix::kHitSide, L1 = C - 1, L2 = C - 2, L5 = 0, R1 = C + 1, R3 = C + 3;
  const std::vector<Case> cases = {
      {{R1, L1, C}, 2, 2, std::string("of\0the\0house\0", 13)},
      {{C}, 1, 3, std::string("the house of\0", 13)},
      {{L2, R1}, 1, 3, std::string("\0god\0", 5)},
      {{R3, L5}, 0, 0, std::string("of\0\0", 4)},
      {{R1}, 4, 4, std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    std::string got;
    korpix::appendHitKeys(got, c.keys, words, c.first, c.last);
    EXPECT_EQ(got, c.want) << c.first << ".." << c.last;
  }
}

}  // namespace
