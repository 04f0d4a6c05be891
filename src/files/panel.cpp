// The pieces the file screens share: the lower panel's frame and texts, the sub-menus' key
// loop, prompts, the listing wipe and the not-found texts.
#include "files/screens.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "shell/routines.h"

namespace files {

void filesFrame(shell::Session& s) {
  s.colors(s.pal().MAGENTA_FG, s.pal().LIGHT_BLUE_BG);
  shell::drawFilesFrame(s);
}

void filesFrameOverOutput(shell::Session& s) {
  s.colors(s.pal().WHITE_FG, s.pal().WHITE_BG);
  for (int row = 13; row <= 22; ++row) {
    s.at(row, 1, " ");
    s.at(row, platform::kCols, " ");
  }
  filesFrame(s);
}

void panelText(shell::Session& s, int row, int col, int fg, const std::string& text) {
  s.colors(fg, s.pal().LIGHT_BLUE_BG);
  s.at(row, col, text);
}

void selectByNumber(shell::Session& s, int row, int col) {
  panelText(s, row, col, s.pal().BLINK_LIGHT_RED, "Select by number");
}

int readChoice(shell::Session& s, int highest) {
  for (;;) {
    std::string key = s.con.waitKey();
    if (key == platform::keys::kEsc) return 0;
    int choice = shell::keyValue(key);
    if (choice >= 1 && choice <= highest) return choice;
    s.con.beep(1);
  }
}

int returnMenu(shell::Session& s, const std::string& title,
               std::initializer_list<std::string> choiceLines) {
  filesFrame(s);
  s.colors(s.pal().WHITE_FG, s.pal().LIGHT_BLUE_BG);
  s.at(14, 4, title);
  int row = 16;
  for (const std::string& line : choiceLines) s.at(row++, 20, line);
  s.at(18, 30, "3. Return to File Menu");
  selectByNumber(s, 20, 31);
  return readChoice(s, 3);
}

void wipeBelowPrompt(shell::Session& s) {
  shell::wipeListing(s, {18, 19, 20}, s.pal().MAGENTA_FG, s.pal().LIGHT_BLUE_BG, 38);
}

std::vector<shell::NotFoundLine> notFoundNarrow() {
  return shell::notFoundTwoLines(37, 17);
}

std::vector<shell::NotFoundLine> notFoundWide() {
  return shell::notFoundTwoLines(52, 33);
}

}  // namespace files
