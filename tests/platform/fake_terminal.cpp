// Screen helpers of the platform tests.
#include "fake_terminal.h"

#include <utf8proc.h>

namespace platform::testing {

std::string rowText(const Screen& s, int row) {
  std::string out;
  for (int c = 1; c <= kCols; ++c) {
    utf8proc_uint8_t bytes[4];
    auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(s.at(row, c).ch), bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
  }
  return out.erase(out.find_last_not_of(' ') + 1);
}

Screen blankScreen(uint8_t fg, uint8_t bg) {
  Screen s;
  for (auto& row : s.cells)
    for (Cell& c : row) c = Cell{U' ', fg, bg, false};
  return s;
}

void putAt(Screen& s, int row, int col, const std::string& text, uint8_t fg, uint8_t bg) {
  for (char ch : text) s.at(row, col++) = Cell{static_cast<char32_t>(ch), fg, bg, false};
}

}  // namespace platform::testing
