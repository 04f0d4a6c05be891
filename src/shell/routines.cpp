// The shared drawing routines, each at its fixed place and leaving known colours behind.
#include "shell/routines.h"

namespace shell {

std::string repeat(std::string_view ch, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += ch;
  return out;
}

void drawDoubleBox(Session& s, int top, int left, int bottom, int inside) {
  s.at(top, left, "╔" + repeat("═", inside) + "╗");
  for (int row = top + 1; row < bottom; ++row)
    s.at(row, left, "║" + std::string(static_cast<size_t>(inside), ' ') + "║");
  s.at(bottom, left, "╚" + repeat("═", inside) + "╝");
}

void shadow(Session& s, int col, int first, int last, int runLength) {
  s.colors(s.pal().BLACK_FG, s.pal().BLACK_BG);
  for (int row = first; row <= last; ++row) s.at(row, col, "▒");
  shadowBelow(s, last + 1, col, runLength);
}

void shadowBelow(Session& s, int row, int col, int runLength) {
  s.colors(s.pal().BLACK_FG, s.pal().BLACK_BG);
  s.at(row, col, repeat("▒", runLength));
}

namespace {

// A single-line box, columns 15-65, from row top to row bottom.
void singleBox(Session& s, int top, int bottom) {
  s.at(top, 15, "┌" + repeat("─", 49) + "┐");
  for (int row = top + 1; row < bottom; ++row) s.at(row, 15, "│" + std::string(49, ' ') + "│");
  s.at(bottom, 15, "└" + repeat("─", 49) + "┘");
}

void continueBox(Session& s, int top) {
  shadow(s, 41, top + 1, top + 4, 36);
  s.colors(s.pal().YELLOW_FG, s.pal().GREEN_BG);
  s.at(top, 42, "╔" + repeat("═", 34) + "╗");
  s.at(top + 1, 42, "║" + std::string(34, ' ') + "║");
  s.at(top + 2, 42, "║   Type any key to continue...    ║");
  s.at(top + 3, 42, "║" + std::string(34, ' ') + "║");
  s.at(top + 4, 42, "╚" + repeat("═", 34) + "╝");
  s.con.waitKey();
  s.colors(s.pal().WHITE_FG, s.pal().WHITE_BG);
}

}  // namespace

void paintBackdrop(Session& s) {
  s.colors(s.pal().WHITE_FG, s.pal().WHITE_BG);
  s.con.clearScreen();
  for (int row = 1; row <= 23; ++row) s.at(row, 1, std::string(78, ' '));
}

void paintHelpBackdrop(Session& s) {
  s.con.clearScreen();
  s.con.setColors(s.pal().WHITE_FG, s.pal().WHITE_BG);
  for (int row = 1; row <= 23; ++row) s.at(row, 2, std::string(78, ' '));
}

void drawMenuFrame(Session& s) {
  drawDoubleBox(s, 11, 2, 22, 76);
}
void drawFilesFrame(Session& s) {
  drawDoubleBox(s, 13, 2, 22, 76);
}

void clearLowerRows(Session& s) {
  for (int row = 13; row <= 22; ++row) s.at(row, 1, std::string(80, ' '));
}

void drawDialogBox(Session& s) {
  shadow(s, 14, 14, 21, 51);
  s.colors(s.pal().LIGHT_CYAN_FG, s.pal().WHITE_BG);
  singleBox(s, 13, 21);
}

void drawTintedBox(Session& s) {
  singleBox(s, 14, 21);
  shadow(s, 14, 15, 21, 51);
}

void drawSideTab(Session& s) {
  s.colors(s.pal().GRAY_FG, s.pal().LIGHT_MAGENTA_BG);
  s.at(17, 1, repeat("─", 31) + "┐ ");
  s.at(18, 1, std::string(31, ' ') + "│ ");
  s.at(19, 1, std::string(31, ' ') + "│ ");
  s.at(20, 1, repeat("─", 31) + "┘ ");
  shadowBelow(s, 21, 1, 32);
}

void drawTreePanel(Session& s) {
  s.colors(s.pal().GRAY_FG, s.pal().LIGHT_MAGENTA_BG);
  for (int row = 1; row <= 19; ++row) s.at(row, 1, std::string(49, ' '));
  s.colors(s.pal().BLUE_FG, s.pal().WHITE_BG);
  for (int row = 1; row <= 18; ++row) s.at(row, 50, "║");
  s.at(19, 1, "═══════════════ Sub Directories ═════════════════╝");
  shadowBelow(s, 20, 1, 49);
}

void waitContinue(Session& s) {
  continueBox(s, 15);
}
void waitContinueTop(Session& s) {
  continueBox(s, 2);
}

}  // namespace shell
