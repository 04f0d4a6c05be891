// The word table of word_table.h: a multiplicative hash read eight bytes at a time, linear
// probing, and a table kept at most half full.
#include "kit/common/word_table.h"

#include <algorithm>

namespace kit {

namespace {

uint64_t load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

uint64_t load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The last 1 to 7 bytes of a word as one number, read without a call (two overlapping loads).
uint64_t tail(const char* p, size_t n) {
  if (n >= 4) return load32(p) | (load32(p + n - 4) << 32);
  return static_cast<uint64_t>(static_cast<uint8_t>(p[0])) |
         (static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8) |
         (static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << 16);
}

// Byte equality of two words of length n, for the short words that are nearly all of a text.
bool sameBytes(const char* a, const char* b, size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8)
    if (load64(a) != load64(b)) return false;
  return n == 0 || tail(a, n) == tail(b, n);
}

}  // namespace

uint64_t hashWord(std::string_view w) {
  const char* p = w.data();
  size_t n = w.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xC2B2AE3D27D4EB4Full);
  for (; n >= 8; p += 8, n -= 8) {
    h = (h ^ load64(p)) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  if (n) h = (h ^ tail(p, n)) * 0x94D049BB133111EBull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

WordTable::WordTable() : slots_(1024, 0), mask_(1023) {}

uint32_t WordTable::add(std::string_view w, uint64_t h) {
  uint32_t tag = static_cast<uint32_t>(h >> 32);
  for (uint64_t i = h & mask_;; i = (i + 1) & mask_) {
    uint64_t s = slots_[i];
    if (s == 0) {
      uint32_t e = static_cast<uint32_t>(entries_.size());
      entries_.push_back(Entry{arena_.size(), static_cast<uint32_t>(w.size()), tag});
      arena_.append(w);
      slots_[i] = (uint64_t{tag} << 32) | (e + 1);
      if (entries_.size() * 2 > slots_.size()) grow();
      return e;
    }
    if (static_cast<uint32_t>(s >> 32) == tag) {
      uint32_t e = static_cast<uint32_t>(s) - 1;
      if (entries_[e].length == w.size() &&
          sameBytes(arena_.data() + entries_[e].offset, w.data(), w.size()))
        return e;
    }
  }
}

uint32_t WordTable::find(std::string_view w) const {
  uint64_t h = hashWord(w);
  uint32_t tag = static_cast<uint32_t>(h >> 32);
  for (uint64_t i = h & mask_;; i = (i + 1) & mask_) {
    uint64_t s = slots_[i];
    if (s == 0) return kNone;
    uint32_t e = static_cast<uint32_t>(s) - 1;
    if (static_cast<uint32_t>(s >> 32) == tag && word(e) == w) return e;
  }
}

void WordTable::clear() {
  std::fill(slots_.begin(), slots_.end(), 0);
  entries_.clear();
  arena_.clear();
}

void WordTable::grow() {
  std::vector<uint64_t> old(slots_.size() * 2, 0);
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  for (uint64_t s : old) {
    if (s == 0) continue;
    uint32_t e = static_cast<uint32_t>(s) - 1;
    uint64_t h = hashWord(word(e));
    uint64_t i = h & mask_;
    while (slots_[i] != 0) i = (i + 1) & mask_;
    slots_[i] = s;
  }
}

std::vector<uint32_t> WordTable::sorted() const {
  std::vector<uint32_t> order(entries_.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [this](uint32_t a, uint32_t b) { return word(a) < word(b); });
  return order;
}

}  // namespace kit
