// Placement, frame comparison and the colour plan of the terminal renderer.
#include "platform/render.h"

namespace platform {

Placement placeScreen(int termRows, int termCols) {
  Placement p;
  p.fits = termRows >= kRows && termCols >= kCols;
  if (p.fits) {
    p.top = (termRows - kRows) / 2;
    p.left = (termCols - kCols) / 2;
  }
  return p;
}

std::vector<int> changedCells(const Screen* last, const Screen& next) {
  std::vector<int> out;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      if (!last || !(last->cells[r][c] == next.cells[r][c])) out.push_back(r * kCols + c);
  return out;
}

namespace {
constexpr int kSixteenPairs = 16 * 8;  // one per DOS foreground and background
constexpr int kBorderPairBase = kSixteenPairs + 1;

// The DOS text palette's colours (brown is #AA5500) as the nearest colours of a 256-colour
// terminal's fixed cube and grey ramp, which unlike the first 16 are the same on every terminal.
constexpr short kDos256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                               240, 63, 83, 87, 203, 207, 227, 231};
}  // namespace

short terminalColor(int dos, int colors) {
  return colors >= 256 ? kDos256[dos & 15] : static_cast<short>(dosToAnsi(dos & 15));
}

ColorPlan::ColorPlan(int colors, int pairs) {
  if (colors >= 16 && pairs > kSixteenPairs) {
    mode_ = Mode::Sixteen;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg)
        pairs_.push_back({static_cast<short>(1 + fg + 16 * bg), terminalColor(fg, colors),
                          terminalColor(bg, colors)});
    brightBorders_ = pairs >= kBorderPairBase + 16;
    if (brightBorders_)
      for (int b = 0; b < 16; ++b)
        pairs_.push_back({static_cast<short>(kBorderPairBase + b), terminalColor(7, colors),
                          terminalColor(b, colors)});
  } else if (colors >= 8 && pairs >= 64) {
    mode_ = Mode::Eight;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg)
        if (short p = eightPair(fg, bg); p != 0)
          pairs_.push_back(
              {p, static_cast<short>(dosToAnsi(fg)), static_cast<short>(dosToAnsi(bg))});
  } else {
    mode_ = Mode::Mono;
  }
}

// Pair 0 is fixed as white on black, so that combination uses it and black on black takes
// the number white on black would have had.
short ColorPlan::eightPair(int fg, int bg) const {
  int n = fg + 8 * bg;
  if (n == 7) return 0;
  if (n == 0) return 7;
  return static_cast<short>(n);
}

CellStyle ColorPlan::cellStyle(uint8_t fg, uint8_t bg, bool blink) const {
  CellStyle s;
  s.blink = blink;
  fg &= 15;
  bg &= 7;
  switch (mode_) {
    case Mode::Sixteen:
      s.pair = static_cast<short>(1 + fg + 16 * bg);
      break;
    case Mode::Eight:
      s.pair = eightPair(fg & 7, bg);
      s.bold = fg >= 8;
      break;
    case Mode::Mono:
      s.reverse = bg != 0;
      s.bold = fg >= 8;
      break;
  }
  return s;
}

CellStyle ColorPlan::borderStyle(uint8_t border) const {
  border &= 15;
  if (mode_ == Mode::Sixteen && brightBorders_)
    return CellStyle{static_cast<short>(kBorderPairBase + border)};
  return cellStyle(7, border & 7, false);
}

}  // namespace platform
