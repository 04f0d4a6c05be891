// The file menu: its header, clock and traps, the dispatch of choices 1-8, and the pieces the
// file screens share.
#include "files/files.h"

#include "files/screens.h"
#include "shell/function_keys.h"
#include "shell/main_menu.h"
#include "shell/routines.h"

namespace files {

void filesFrame(shell::Session& s) {
  s.colors(s.pal().MAGENTA_FG, s.pal().LIGHT_BLUE_BG);
  shell::drawFilesFrame(s);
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
    std::string key;
    while (key.empty()) key = s.con.pollKey();
    if (key == "\x1b") return 0;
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

std::string ask(shell::Session& s, int row, int col, const std::string& prompt) {
  s.con.moveCursor(row, col);
  return s.con.inputField(prompt);
}

std::vector<shell::NotFoundLine> notFoundWide() {
  return shell::notFoundTwoLines(52, 33);
}

namespace {

void drawHeader(shell::Session& s) {
  const shell::Palette& p = s.pal();
  s.colors(p.LIGHT_CYAN_FG, p.BLACK_BG);
  s.at(1, 2, "╒═════════════╦════════════════════════════════════════════╦═════════════════╕");
  s.at(2, 2, "│ Date:       ║                QUARLEX 2.02                ║   Time:          ");
  s.colors(p.LIGHT_RED, p.BLACK_BG);
  s.at(2, 11, s.st.todayDate.substr(3, 2) + "/" + s.st.todayDate.substr(0, 2));
  s.colors(p.LIGHT_CYAN_FG, p.BLACK_BG);
  s.at(2, 76, "   │");
  shell::drawHeaderLegend(s);
  s.at(10, 2, "╞════════════════════════════════════════════════════════════════════════════╡");
  s.at(11, 2, "│  QUARLEX File Management & Conversion Utility               with FILTRA    │");
  s.at(12, 2, "╘════════════════════════════════════════════════════════════════════════════╛");
  s.con.setColors(p.RED_FG, p.BLACK_BG);
  s.at(9, 48, "(press function keys)");
}

void drawFileMenu(shell::Session& s) {
  const shell::Palette& p = s.pal();
  s.con.clearScreen();
  shell::paintBackdrop(s);
  s.con.setTextMode();
  s.st.todayDate = s.con.readDate();
  s.st.pathHint = shell::kPathHint;
  s.st.clockTime = s.con.readTime();
  drawHeader(s);
  filesFrame(s);
  s.colors(p.WHITE_FG, p.LIGHT_BLUE_BG);
  s.at(16, 12, "1. Directory / Sub Directories  5. Upper/Lower Case File");
  s.at(17, 12, "2. View Files                   6. Split / Combine / Merge Files");
  s.at(18, 12, "3. Copy, Name or Erase Files    7. KeyWord List (for Concord.)");
  s.at(19, 12, "4. Make File ASCII              8. Number Lines in File");
  s.at(20, 30, "9. Main Menu");
  s.colors(p.MAGENTA_FG, p.LIGHT_BLUE_BG);
  s.at(22, 2, "╚═════════════════════════════ Files Menu ═══════════════════════════════════╝");
}

// The operations behind choices 1-8.
using Screen = void (*)(shell::Session&);
const Screen kChoices[] = {nullptr,    DirectoryMenu, typeFile,         CopyRemoveRenameMenu,
                           AsciiMenu,  CaseMenu,      SplitCombineMenu, KeywordListMenu,
                           numberLines};

// One pass of the loop: traps, clock, prompt and a polled key; the choice, or 0 for none.
int filePass(shell::Session& s) {
  const shell::Palette& p = s.pal();
  shell::armFunctionKeys(s, shell::F5Variant::FileMenu);
  s.st.clockTime = s.con.readTime();
  s.colors(p.LIGHT_RED, p.BLACK_BG);
  s.at(2, 71, s.st.clockTime.substr(0, 5));
  selectByNumber(s, 14, 31);
  std::string menuKey = s.con.pollKey();
  if (menuKey.empty()) return 0;
  if (menuKey == "\x1b") shell::leaveFileMenu(s);
  int choice = shell::keyValue(menuKey);
  if (choice < 1 || choice > 9) s.con.beep(1);
  return choice;
}

}  // namespace

void FileMenu(shell::Session& s) {
  drawFileMenu(s);
  for (;;) {
    int choice = filePass(s);
    if (choice < 1) continue;
    if (choice == 9) shell::leaveFileMenu(s);
    kChoices[choice](s);
    s.con.clearScreen();
    drawFileMenu(s);
  }
}

}  // namespace files
