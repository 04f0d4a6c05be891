// The 25x80 cell model that every screen writes into and the renderer sends to the terminal.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// The right half of a character two columns wide: the cell before it holds the character.
inline constexpr char32_t kWideTail = static_cast<char32_t>(0xFFFFFFFF);

// What one cell shows: a Unicode code point and its DOS attribute.
struct Cell {
  char32_t ch = U' ';
  uint8_t fg = 7;  // DOS colour 0-15
  uint8_t bg = 0;  // DOS colour 0-7
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

// The whole text screen with its cursor and border colour. Rows and columns count from 1.
struct Screen {
  std::array<std::array<Cell, kCols>, kRows> cells{};
  int cursorRow = 1;
  int cursorCol = 1;
  bool cursorVisible = true;
  // The cursor's shape, where the terminal can show it: the terminal's own (as on every screen
  // of ours), or the block, underline or bar a child asked for.
  enum class CursorShape : uint8_t {
    Default,
    Block,
    Underline,
    Bar
  } cursorShape = CursorShape::Default;
  uint8_t border = 0;  // DOS colour 0-15

  Cell& at(int row, int col) { return cells[row - 1][col - 1]; }
  const Cell& at(int row, int col) const { return cells[row - 1][col - 1]; }
};

// The DOS colour numbers 0-7 and the ANSI ones are the same colours in another order; the
// permutation is its own inverse, and the bright half adds 8 in both.
constexpr int dosToAnsi(int dos) {
  constexpr int perm[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return perm[dos & 7] + (dos & 8);
}
constexpr int ansiToDos(int ansi) {
  return dosToAnsi(ansi);
}

}  // namespace platform
