// Building the matcher's tables from the entries.
#include "kit/filtra/matcher.h"

#include <utility>

namespace filtra {

// A counting sort: each count goes one slot up, so the running sum leaves bucket key between
// start[key] and start[key + 1]. With 4 keys, entries keyed 1, 1, 3 give start = 0, 0, 2, 2, 3.
void Matcher::Buckets::build(const std::vector<std::pair<unsigned, uint32_t>>& keyed,
                             unsigned keys) {
  start.assign(keys + 1, 0);
  for (const auto& [key, k] : keyed) ++start[key + 1];
  for (unsigned key = 0; key < keys; ++key) start[key + 1] += start[key];
  entries.resize(keyed.size());
  // Write positions advance in a copy, because lookups need start unchanged.
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  for (const auto& [key, k] : keyed) entries[next[key]++] = k;  // entry order kept in a bucket
}

Matcher::Matcher(const std::vector<std::string>& patterns) : pats_(patterns) {
  std::vector<std::pair<unsigned, uint32_t>> quads, pairs;
  for (size_t k = 0; k < pats_.size(); ++k) {
    auto* s = reinterpret_cast<const unsigned char*>(pats_[k].data());
    auto index = static_cast<uint32_t>(k);
    size_t len = pats_[k].size();
    if (len >= 4) {
      unsigned h = quadHash(s);
      quadBits_[h >> 6] |= uint64_t(1) << (h & 63);
      quads.emplace_back(h, index);
      continue;
    }
    hasShort_ = true;
    if (len == 1) {
      single_[s[0]].push_back(index);
    } else {
      // Concordance drops empty entries, so two or three bytes remain here; a third byte is left
      // to verify during the scan.
      unsigned key = s[0] << 8 | s[1];
      pairBits_[key >> 6] |= uint64_t(1) << (key & 63);
      pairs.emplace_back(key, index);
    }
  }
  byQuad_.build(quads, 1u << 16);
  byPair_.build(pairs, 1u << 16);
}

}  // namespace filtra
