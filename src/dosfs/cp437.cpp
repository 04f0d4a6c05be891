// Reverse lookup of the code page 437 table.
#include "dosfs/cp437.h"

#include <array>
#include <unordered_map>

namespace dosfs {

// Maps a code point to its code page 437 byte through a reverse map built from kCp437 on the first
// call, and separately encodes a code point as UTF-8 in one to four bytes.
std::optional<uint8_t> toCp437(char32_t cp) {
  static const auto* reverse = [] {
    auto* m = new std::unordered_map<char32_t, uint8_t>;
    // Counting down lets the lowest byte win where the table repeats a code point.
    for (int i = 255; i >= 0; --i) (*m)[kCp437[i]] = static_cast<uint8_t>(i);
    return m;
  }();
  if (cp < 0x80 && cp >= 0x20 && cp != 0x7F) return static_cast<uint8_t>(cp);
  auto it = reverse->find(cp);
  if (it == reverse->end()) return std::nullopt;
  return it->second;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E9 gives 0xC3 0xA9 here.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace dosfs
