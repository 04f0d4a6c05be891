// F9: a temporary exit to the command processor, and the welcome-back box drawn over what it
// left on the screen.
#include "shell/function_keys.h"
#include "shell/tinted_screen.h"

namespace shell {
namespace {

void drawWelcomeBack(Session& s) {
  s.colors(s.pal().BLUE_FG, s.pal().RED_BG);
  s.at(8, 15, "┌" + repeat("─", 49) + "┐");
  for (int row = 9; row <= 14; ++row) s.at(row, 15, "│" + std::string(49, ' ') + "│");
  s.at(15, 15, "└" + repeat("─", 49) + "┘");
  s.con.setColors(s.pal().WHITE_FG);
  s.at(11, 26, "W E L C O M E   B A C K");
  s.at(13, 30, "T O   Q U A R L E X");
}

}  // namespace

void exitToDos(Session& s) {
  openTintedScreen(s);
  s.at(15, 17, "TEMPORARY EXIT TO DOS");
  s.at(18, 17, "(When ready to return");
  s.at(19, 17, "to QUARLEX, type 'EXIT')");
  s.con.delaySeconds(0.5);
  waitContinue(s);
  s.con.clearScreen();
  s.con.setColors(7, 0, 0);  // the command processor's own light grey on black
  s.con.clearScreen();
  s.at(1, 1, "QUARLEX has temporarily transfered control to DOS.");
  s.at(3, 1, "Remember, type 'EXIT' to return to QUARLEX.");
  s.run("");  // the processor itself, interactive until its EXIT
  drawWelcomeBack(s);
  s.con.delaySeconds(1);
  waitContinue(s);
  enterMainMenu();
}

}  // namespace shell
