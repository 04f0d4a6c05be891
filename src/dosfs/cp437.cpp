// Reverse lookup of the code page 437 table.
#include "dosfs/cp437.h"

#include <array>
#include <unordered_map>

namespace dosfs {

std::optional<uint8_t> toCp437(char32_t cp) {
  static const auto* reverse = [] {
    auto* m = new std::unordered_map<char32_t, uint8_t>;
    for (int i = 255; i >= 0; --i) (*m)[kCp437[i]] = static_cast<uint8_t>(i);
    return m;
  }();
  if (cp < 0x80 && cp >= 0x20 && cp != 0x7F) return static_cast<uint8_t>(cp);
  auto it = reverse->find(cp);
  if (it == reverse->end()) return std::nullopt;
  return it->second;
}

}  // namespace dosfs
