// Finding many literal strings at once in a block of text: each position's next four bytes are
// hashed into a bitmap of the entries' first four bytes, and only on a hit are the entries with
// that hash compared; entries shorter than four bytes go through tables of first bytes and of
// byte pairs. The work per position does not grow with the number of entries.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace filtra {

class Matcher {
 public:
  explicit Matcher(const std::vector<std::string>& patterns);
  // Calls hit(pos, index) for each place where pattern `index` matches, in order of pos.
  template <class F>
  void scan(const unsigned char* p, size_t n, F&& hit) const;

 private:
  // The entries behind each key, grouped by key: those of key k are at
  // entries[start[k]] .. entries[start[k + 1]].
  struct Buckets {
    std::vector<uint32_t> start, entries;
    void build(const std::vector<std::pair<unsigned, uint32_t>>& keyed, unsigned keys);
  };

  static unsigned quadHash(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> 16;
  }
  static bool test(const uint64_t* bits, unsigned key) { return bits[key >> 6] >> (key & 63) & 1; }
  template <class F>
  void each(const Buckets& b, unsigned key, F&& f) const {
    for (uint32_t j = b.start[key]; j < b.start[key + 1]; ++j) f(b.entries[j]);
  }
  template <class F>
  void shortHits(const unsigned char* p, size_t n, size_t i, F& hit) const;
  bool verify(const unsigned char* p, size_t n, size_t i, uint32_t k) const {
    const std::string& s = pats_[k];
    return s.size() <= n - i && std::memcmp(p + i, s.data(), s.size()) == 0;
  }

  std::vector<std::string> pats_;
  uint64_t quadBits_[1024] = {}, pairBits_[1024] = {};
  Buckets byQuad_, byPair_;
  std::vector<uint32_t> single_[256];
  bool hasShort_ = false;
};

template <class F>
void Matcher::shortHits(const unsigned char* p, size_t n, size_t i, F& hit) const {
  for (uint32_t k : single_[p[i]]) hit(i, k);
  if (i + 1 < n && test(pairBits_, p[i] << 8 | p[i + 1]))
    each(byPair_, p[i] << 8 | p[i + 1], [&](uint32_t k) {
      if (verify(p, n, i, k)) hit(i, k);
    });
}

template <class F>
void Matcher::scan(const unsigned char* p, size_t n, F&& hit) const {
  for (size_t i = 0; i < n; ++i) {
    if (i + 4 <= n) {
      unsigned h = quadHash(p + i);
      if (test(quadBits_, h))
        each(byQuad_, h, [&](uint32_t k) {
          if (verify(p, n, i, k)) hit(i, k);
        });
    } else if (!hasShort_) {
      break;  // too close to the end for any entry
    }
    if (hasShort_) shortHits(p, n, i, hit);
  }
}

}  // namespace filtra
