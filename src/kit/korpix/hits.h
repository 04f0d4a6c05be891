// The concordance's hits while they are sorted: each kept small (its place, its text order and
// its sort keys, nothing shown), sorted on every worker, and once they outgrow their memory,
// sorted runs in temporary files merged at the end. The shown text is made afterwards, for the
// printed lines only, so the hits of a frequent word on a large corpus fit any memory bound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/common/word_table.h"
#include "kit/korpix/corpus.h"
#include "kit/korpix/places.h"
#include "kit/korpix/query.h"
#include "kit/korpix/scan.h"

namespace korpix {

// The sort keys of a hit as one string: for each key `keys` names, the folded word there (for C
// the hit's words joined by one blank; nothing where the text has no such word) and a 0 byte,
// so that comparing two such strings byte by byte compares the keys one after another. words
// holds the folded words around the hit, words[first..last] the hit itself.
void appendHitKeys(std::string& out, const std::vector<int>& keys,
                   const std::vector<std::string_view>& words, size_t first, size_t last);

// Of the memory the concordance may take (/M:size), what its hits may hold when `workers`
// threads scan the text.
size_t hitMemory(size_t memory, unsigned workers);

class HitSort {
 public:
  // memory: the bytes the hits may hold before they go to runs in TMPDIR; feeders: how many
  // threads add hits, each through its own number.
  HitSort(size_t memory, unsigned feeders);
  ~HitSort();
  HitSort(const HitSort&) = delete;
  HitSort& operator=(const HitSort&) = delete;

  // Adds a hit from feeder f; order is its place in the order of the text (no two alike), keys
  // as appendHitKeys makes them.
  void add(unsigned f, const Place& p, uint64_t order, std::string_view keys);
  uint64_t size() const;
  // How many sorted runs went to temporary files.
  size_t runs() const;

  // Hands out every hit in the order of its keys, equal keys in the order of the text, in
  // blocks of at most `block` places. With lineBase, a hit's line is raised by
  // lineBase[order >> 32] (the line its chunk starts on).
  void sorted(const std::vector<uint64_t>& lineBase, size_t block,
              const std::function<void(const std::vector<Place>&)>& f);

 private:
  struct Feeder;
  void spill(Feeder& f);
  size_t limit_;
  std::vector<std::unique_ptr<Feeder>> feeders_;
};

}  // namespace korpix
