// Screen helpers of the platform tests.
#include "fake_terminal.h"

namespace platform::testing {

std::string rowText(const Screen& s, int row) {
  std::string out;
  for (int c = 1; c <= kCols; ++c) {
    char32_t ch = s.at(row, c).ch;
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (ch < 0x800) {
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (ch >> 12));
      out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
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
