// Viewing a file: the choice between the one-way scroll and the two-way pager.
#include "analysis/analysis.h"
#include "analysis/tools.h"
#include "console/answers.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "shell/routines.h"

namespace analysis {

namespace {

bool sameText(const platform::Screen& a, const platform::Screen& b) {
  for (int row = 1; row <= platform::kRows; ++row)
    for (int col = 1; col <= platform::kCols; ++col)
      if (a.at(row, col).ch != b.at(row, col).ch) return false;
  return true;
}

}  // namespace

// Polls for a key and hands over to one of two screens, each of which asks for a name, clears the
// screen and runs an outside command on the file. Both return to this function's caller, not to
// the choice, and an empty name returns without a key wait.
void ViewMenu(shell::Session& s) {
  const shell::Palette& p = s.pal();
  shell::drawDialogBox(s);
  s.colors(p.BLINK_RED, p.WHITE_BG);
  s.at(14, 17, "Select a number below");
  s.colors(p.RED_FG, p.WHITE_BG);
  s.at(16, 20, "1. View a File      2. Bi-directional Pager");
  s.at(18, 20, "(one-way scroll)  (searches strings; windows)");
  for (;;) {
    std::string menuKey = s.con.pollKey();
    if (menuKey == platform::keys::kEsc) return;
    // No key yet, or a value above 2, polls again; after the test for 2 below, whatever else
    // passes here opens the one-way view.
    if (menuKey.empty() || shell::keyValue(menuKey) > 2) continue;
    if (menuKey == "2") return pageFile(s);
    return viewFileOneWay(s);
  }
}

void viewFileOneWay(shell::Session& s) {
  const shell::Palette& p = s.pal();
  shell::drawDialogBox(s);
  s.colors(p.BLUE_FG, p.WHITE_BG);
  s.at(14, 17, "Ctrl-S stops scrolling.");
  s.at(15, 17, "Any key resumes scroll.");
  s.colors(p.RED_FG, p.WHITE_BG);
  std::string viewFile = ask(s, 17, 17, "Name of file to view: ");
  if (viewFile.empty()) return;
  const std::string line = "TYPE " + console::fileWord(viewFile);
  s.con.clearScreen();
  s.colors(p.BLUE_FG, p.WHITE_BG);
  s.run(line);
  s.con.delaySeconds(2);
  shell::waitContinueTop(s);
}

void pageFile(shell::Session& s) {
  const shell::Palette& p = s.pal();
  shell::drawDialogBox(s);
  s.colors(p.RED_FG, p.WHITE_BG);
  s.at(14, 17, "BROWZ.COM");
  s.colors(p.BLUE_FG, p.WHITE_BG);
  s.at(18, 17, "Type name of file to view <cr> or");
  std::string viewFile = ask(s, 19, 17, "type <cr> to return to menu: ");
  if (viewFile.empty()) return;
  const std::string line = "browz " + console::fileWord(viewFile);
  s.con.clearScreen();
  s.colors(p.BLUE_FG, p.WHITE_BG);
  const platform::Screen before = s.con.screen();
  s.run(line);
  // The pager pages on the alternate screen and leaves this one as it was; what it did leave
  // here is its message (a file it could not open), which stays in view above the key box.
  if (!sameText(before, s.con.screen())) return shell::waitContinueTop(s);
  shell::paintBackdrop(s);
  shell::waitContinue(s);
}

}  // namespace analysis
