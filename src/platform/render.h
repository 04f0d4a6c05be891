// The renderer's decisions, kept apart from curses so they can be tested: where the 80x25 screen
// sits on the terminal, which cells changed since the last frame, and how DOS colours become
// the terminal's colour pairs and attributes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace platform {

// Where the screen's row 1, column 1 lands on a terminal of the given size (0-based), and whether
// the screen fits at all.
struct Placement {
  int top = 0, left = 0;
  bool fits = false;
};
Placement placeScreen(int termRows, int termCols);

// The cells (row * kCols + col, 0-based) that differ between two frames; every cell when there
// is no last frame.
std::vector<int> changedCells(const Screen* last, const Screen& next);

// How one cell is drawn: a colour pair (0 is the terminal's default pair) and attributes.
struct CellStyle {
  short pair = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// One colour pair to set up: its number and its ANSI foreground and background colours.
struct PairDef {
  short pair, fg, bg;
};

// The terminal colour number for a DOS colour 0-15: on 256 colours the palette's exact
// colours, otherwise the 16 ANSI colours in the terminal's own shades.
short terminalColor(int dos, int colors);

// The colour pairs a terminal of the given abilities gets, and each DOS attribute's style.
// 16 colours and enough pairs: one pair per foreground/background (128) plus the 16 border
// colours (on 256 colours, the DOS palette's own shades). 8 colours: 64 pairs, the bright half
// drawn bold. No colours: reverse video for a light background, bold for a bright foreground.
class ColorPlan {
 public:
  ColorPlan(int colors, int pairs);
  const std::vector<PairDef>& pairs() const { return pairs_; }
  CellStyle cellStyle(uint8_t fg, uint8_t bg, bool blink) const;
  CellStyle borderStyle(uint8_t border) const;

 private:
  enum class Mode { Mono, Eight, Sixteen } mode_;
  bool brightBorders_ = false;
  std::vector<PairDef> pairs_;
  short eightPair(int fg, int bg) const;
};

}  // namespace platform
