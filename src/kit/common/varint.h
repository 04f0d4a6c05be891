// Unsigned numbers packed seven bits a byte, low bits first: the postings lists of the word
// tools, where most numbers are small gaps.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

inline void putVarint(std::string& s, uint64_t v) {
  while (v >= 0x80) {
    s += static_cast<char>(0x80 | (v & 0x7F));
    v >>= 7;
  }
  s += static_cast<char>(v);
}

inline uint64_t getVarint(const char*& p) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    auto b = static_cast<uint8_t>(*p++);
    v |= uint64_t{b & 0x7Fu} << shift;
    if (b < 0x80) return v;
  }
}

}  // namespace kit
