// Finding many literal strings at once in a block of text: each position's next four bytes are
// hashed into a bitmap of the entries' first four bytes, and only on a hit are entries compared;
// entries shorter than four bytes go through a table of first bytes and of byte pairs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace filtra {

class Matcher {
 public:
  explicit Matcher(const std::vector<std::string>& patterns);
  // Calls hit(pos, index) for each place where pattern `index` matches, in order of pos.
  template <class F>
  void scan(const unsigned char* p, size_t n, F&& hit) const;

 private:
  static unsigned quadHash(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> 16;
  }
  static bool test(const uint64_t* bits, unsigned key) { return bits[key >> 6] >> (key & 63) & 1; }
  template <class F>
  void each(const std::vector<std::pair<unsigned, uint16_t>>& keyed, unsigned key, F&& f) const {
    auto it = std::lower_bound(keyed.begin(), keyed.end(), std::make_pair(key, uint16_t(0)));
    for (; it != keyed.end() && it->first == key; ++it) f(it->second);
  }
  template <class F>
  void shortHits(const unsigned char* p, size_t n, size_t i, F& hit) const;
  bool verify(const unsigned char* p, size_t n, size_t i, uint16_t k) const {
    const std::string& s = pats_[k];
    return s.size() <= n - i && std::memcmp(p + i, s.data(), s.size()) == 0;
  }

  std::vector<std::string> pats_;
  uint64_t quadBits_[1024] = {}, pairBits_[1024] = {};
  // (key, entry) sorted by key: the entries behind a bitmap bit, looked up only on a hit.
  std::vector<std::pair<unsigned, uint16_t>> byQuad_, byPair_;
  std::vector<uint16_t> single_[256];
  bool hasShort_ = false;
};

template <class F>
void Matcher::shortHits(const unsigned char* p, size_t n, size_t i, F& hit) const {
  for (uint16_t k : single_[p[i]]) hit(i, k);
  if (i + 1 < n && test(pairBits_, p[i] << 8 | p[i + 1]))
    each(byPair_, p[i] << 8 | p[i + 1], [&](uint16_t k) {
      if (verify(p, n, i, k)) hit(i, k);
    });
}

template <class F>
void Matcher::scan(const unsigned char* p, size_t n, F&& hit) const {
  for (size_t i = 0; i < n; ++i) {
    if (i + 4 <= n) {
      unsigned h = quadHash(p + i);
      if (test(quadBits_, h))
        each(byQuad_, h, [&](uint16_t k) {
          if (verify(p, n, i, k)) hit(i, k);
        });
    } else if (!hasShort_) {
      break;  // too close to the end for any entry
    }
    if (hasShort_) shortHits(p, n, i, hit);
  }
}

}  // namespace filtra
