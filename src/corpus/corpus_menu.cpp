// The corpus menu: the file menu's header and colours, the six tools and the way back.
#include "corpus/corpus.h"
#include "files/screens.h"
#include "platform/keys.h"
#include "shell/function_keys.h"
#include "shell/main_menu.h"
#include "shell/routines.h"

namespace corpus {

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
  s.at(11, 2, "│  QUARLEX Corpus Tools: Concordance, Collocates, Keywords    with KORPIX    │");
  s.at(12, 2, "╘════════════════════════════════════════════════════════════════════════════╛");
  s.con.setColors(p.RED_FG, p.BLACK_BG);
  s.at(9, 48, "(press function keys)");
}

void drawCorpusMenu(shell::Session& s) {
  const shell::Palette& p = s.pal();
  s.con.clearScreen();
  shell::paintBackdrop(s);
  s.st.todayDate = s.con.readDate();
  s.st.pathHint = shell::kPathHint;
  s.st.clockTime = s.con.readTime();
  drawHeader(s);
  files::filesFrame(s);
  s.colors(p.WHITE_FG, p.LIGHT_BLUE_BG);
  s.at(16, 12, "1. Sorted Concordance           5. Density Plot");
  s.at(17, 12, "2. Collocates                   6. Vocabulary");
  s.at(18, 12, "3. Clusters");
  s.at(19, 12, "4. Keywords against a Reference");
  s.at(20, 30, "9. Main Menu");
  s.colors(p.MAGENTA_FG, p.LIGHT_BLUE_BG);
  s.at(22, 2, "╚═════════════════════════════ Corpus Menu ══════════════════════════════════╝");
}

// One pass of the loop: traps, clock, prompt and a polled key; the choice, or 0 for none.
int corpusPass(shell::Session& s) {
  const shell::Palette& p = s.pal();
  shell::armFunctionKeys(s, shell::F5Variant::MainMenu);
  s.st.clockTime = s.con.readTime();
  s.colors(p.LIGHT_RED, p.BLACK_BG);
  s.at(2, 71, s.st.clockTime.substr(0, 5));
  files::selectByNumber(s, 14, 31);
  std::string menuKey = s.con.pollKey();
  if (menuKey.empty()) return 0;
  if (menuKey == platform::keys::kEsc) return 9;
  int choice = shell::keyValue(menuKey);
  if (choice < 1 || (choice > 6 && choice != 9)) {
    s.con.beep(1);
    return 0;
  }
  return choice;
}

}  // namespace

void CorpusMenu(shell::Session& s) {
  drawCorpusMenu(s);
  for (;;) {
    int choice = corpusPass(s);
    if (choice < 1) continue;
    if (choice == 9) {
      shell::paintBackdrop(s);
      shell::enterMainMenu();
    }
    runTool(s, tools()[static_cast<size_t>(choice - 1)]);
    s.con.clearScreen();
    drawCorpusMenu(s);
  }
}

}  // namespace corpus
