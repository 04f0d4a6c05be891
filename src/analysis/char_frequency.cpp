// The character frequency graph of a text, written to the default output file.
#include "analysis/analysis.h"
#include "analysis/tools.h"
#include "console/console.h"
#include "shell/routines.h"

namespace analysis {

namespace {

// The banner shown while the characters are counted; the cursor is left at row 19, column 1.
void countingBanner(shell::Session& s, const std::string& name) {
  const shell::Palette& p = s.pal();
  s.colors(p.BLINK_RED, p.WHITE_BG);
  s.at(16, 19, shell::repeat("▀", 15));
  s.colors(p.RED_FG, p.WHITE_BG);
  putPieces(s, 17, 19, {"C O U N T I N G   characters in ", name});
  s.colors(p.BLINK_RED, p.WHITE_BG);
  s.at(18, 19, shell::repeat("▄", 15));
}

void graphAndName(shell::Session& s, const std::string& answer) {
  const shell::Palette& p = s.pal();
  const std::string graphFile = s.st.defaultDrive + "CHARFREQ.GRF";
  wipeOverMainFrame(s);
  shell::drawDialogBox(s);
  std::string name = console::upperCase(answer);
  countingBanner(s, name);
  s.colors(p.BLUE_FG, p.WHITE_BG);
  s.con.putText("", true);
  s.run("KARTO " + name + " >" + graphFile);
  shell::drawDialogBox(s);
  s.colors(p.BLUE_FG, p.WHITE_BG);
  s.at(14, 17, "Character Frequency Graph will output to");
  s.colors(p.RED_FG, p.WHITE_BG);
  s.at(16, 17, std::string(10, ' ') + graphFile);
  s.con.delaySeconds(2);
}

}  // namespace

void graphCharFrequency(shell::Session& s) {
  const shell::Palette& p = s.pal();
  shell::drawDialogBox(s);
  s.colors(p.BLUE_FG, p.WHITE_BG);
  s.at(16, 17, "Enter filename.ext of");
  std::string answer = ask(s, 17, 19, "text to graph: ");
  if (answer.empty()) return;
  s.con.moveCursor(18, 1);
  shell::checkFileThen(s, answer, shell::notFoundOneLine(16, 5), [&] { graphAndName(s, answer); });
  shell::waitContinue(s);
}

}  // namespace analysis
