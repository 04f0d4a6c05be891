// Printing a text through the print formatter in one of four layouts.
#include <algorithm>

#include "analysis/analysis.h"
#include "analysis/tools.h"
#include "console/answers.h"
#include "console/console.h"
#include "platform/keys.h"
#include "shell/routines.h"

namespace analysis {

namespace {

struct Layout {
  const char* title;
  const char* question;
  const char* switches;
};

const Layout kLayouts[] = {
    {" --- ADD LEFT MARGIN ---", "      Printer On? (Y / N) ", "/M"},
    {" --- NUMBER LINES  ---", "      Printer On (Y / N)?", "/N"},
    {" --- PAGE FILE  ---", "      Printer On (Y / N)?", "/P"},
    {" ---NUMBER & PAGE FILE  ---", "      Printer On (Y / N)?", "/N/P"},
};

void printerFrame(shell::Session& s) {
  s.colors(s.pal().RED_FG, s.pal().CYAN);
  shell::drawMenuFrame(s);
  s.colors(s.pal().BLUE_FG, s.pal().CYAN);
}

void drawPrinterMenu(shell::Session& s) {
  printerFrame(s);
  s.at(12, 5, " --- PRINTER OPTIONS ---");
  s.at(14, 5, "1. Print named file with an extra left margin of 8 spaces.");
  s.at(15, 5, "2. Print named file with lines numbered.");
  s.at(16, 5, "3. Print named file in pages with filename and page number in header.");
  s.at(17, 5, "4. Print named file in pages with line numbers.");
  s.at(18, 5, "5. Return to Main Menu.");
  s.colors(s.pal().BLINK_RED, s.pal().WHITE_BG);
  s.at(20, 5, "  Select Option by number  ");
}

// What the print wrote from row 18, column 1 (the command processor's note that a job went to a
// file, FOLIOX's message), moved two columns right, inside the frame whose edge it covered; the
// frame's edges and the backdrop beside them as they were. Rows the command left alone stay.
void keepInsideFrame(shell::Session& s, const platform::Screen& before) {
  platform::Screen& screen = s.con.screen();
  for (int row = 18; row <= 21; ++row) {
    int end = 0;  // the last column the command changed
    for (int col = 1; col <= platform::kCols; ++col)
      if (!(screen.at(row, col) == before.at(row, col))) end = col;
    if (end == 0) continue;
    end = std::min(end, 76);
    for (int col = end; col >= 1; --col) screen.at(row, col + 2) = screen.at(row, col);
    for (int col : {1, 2, 79, 80}) screen.at(row, col) = before.at(row, col);
  }
}

// Polls until a digit 1-5 arrives; Esc is 5, as it leaves every other menu, and any other key
// beeps once.
int readPrinterChoice(shell::Session& s) {
  for (;;) {
    s.st.mainKey.clear();
    s.st.mainKey = s.con.waitKey();
    if (s.st.mainKey == platform::keys::kEsc) return 5;
    int choice = shell::keyValue(s.st.mainKey);
    if (choice >= 1 && choice <= 5) return choice;
    s.con.beep(1);
  }
}

}  // namespace

void PrinterMenu(shell::Session& s) {
  for (;;) {
    drawPrinterMenu(s);
    int choice = readPrinterChoice(s);
    if (choice == 5) shell::refreshMainMenu();
    printFile(s, choice);
  }
}

void printFile(shell::Session& s, int choice) {
  const shell::Palette& p = s.pal();
  const Layout& layout = kLayouts[choice - 1];
  printerFrame(s);
  s.at(14, 5, layout.title);
  s.at(17, 5, layout.question);
  s.st.mainKey.clear();
  s.st.mainKey = s.con.waitKey();
  if (s.st.mainKey == platform::keys::kEsc) return;
  s.st.mainKey = console::upperCase(s.st.mainKey);
  if (s.st.mainKey != "Y") return;
  std::string fileToPrint =
      console::upperCase(ask(s, 17, 5, " d:\\path\\filename.ext of the file to be printed <cr>: "));
  const std::string line =
      "FOLIOX " + std::string(layout.switches) + " " + console::fileWord(fileToPrint) + " >PRN:";
  s.colors(p.LIGHT_BLUE_FG, p.RED_BG);
  shell::drawTintedBox(s);
  s.colors(p.BLINK_WHITE, p.RED_BG);
  s.con.moveCursor(17, 27);
  s.con.putText(" PRINTING ", false);
  s.con.advanceToZone();
  s.con.putText(fileToPrint, true);
  const platform::Screen before = s.con.screen();
  s.run(line);
  keepInsideFrame(s, before);
  // The box and what the print left below it (where a job went without a printer) stay in
  // view until a key; the key box stands clear of both.
  shell::waitContinueTop(s);
}

}  // namespace analysis
