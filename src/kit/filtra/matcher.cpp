// Building the matcher's tables from the entries.
#include "kit/filtra/matcher.h"

#include <algorithm>

namespace filtra {

Matcher::Matcher(const std::vector<std::string>& patterns) : pats_(patterns) {
  for (size_t k = 0; k < pats_.size(); ++k) {
    auto* s = reinterpret_cast<const unsigned char*>(pats_[k].data());
    auto index = static_cast<uint16_t>(k);
    size_t len = pats_[k].size();
    if (len >= 4) {
      unsigned h = quadHash(s);
      quadBits_[h >> 6] |= uint64_t(1) << (h & 63);
      byQuad_.emplace_back(h, index);
      continue;
    }
    hasShort_ = true;
    if (len == 1) {
      single_[s[0]].push_back(index);
    } else {
      unsigned key = s[0] << 8 | s[1];
      pairBits_[key >> 6] |= uint64_t(1) << (key & 63);
      byPair_.emplace_back(key, index);
    }
  }
  std::sort(byQuad_.begin(), byQuad_.end());
  std::sort(byPair_.begin(), byPair_.end());
}

}  // namespace filtra
