// F4 and F5: choosing the drive the default output files are written to, and the panel that
// lists those files' names.
#include "platform/keys.h"
#include "shell/function_keys.h"
#include "shell/routines.h"

namespace shell {
namespace {

void drawDriveScreen(Session& s) {
  s.at(14, 17, "SELECT DEFAULT DRIVE");
  s.at(15, 19, "(Default files will be written to this drive)");
  s.at(16, 17, "type drive designator");
  s.at(17, 17, "   (ex. A, B, C, or D): ");
  s.at(18, 17, "┌────────────────────┐");
  s.at(19, 17, "│ Default drive =    │");
  s.at(20, 17, "└────────────────────┘");
}

// Polls until one of A-D is pressed; Esc leaves for the main menu with no drive chosen.
std::string readDriveLetter(Session& s) {
  for (;;) {
    std::string key = s.con.waitKey();
    if (key == platform::keys::kEsc) enterMainMenu();
    key = console::upperCase(key);
    if (key == "A" || key == "B" || key == "C" || key == "D") return key;
  }
}

// Under the main frame, clear of the key box: a drive that stands for no folder yet is named with
// the setting that gives it one. The choice is kept all the same.
void warnIfNotSetUp(Session& s, char letter) {
  if (s.con.driveSetUp(letter)) return;
  const std::string setting = std::string("QUARLEX_DRIVE_") + letter;
  s.colors(s.pal().RED_FG, s.pal().WHITE_BG);
  s.at(23, 2,
       std::string("Drive ") + letter + ": is not set up: set " + setting +
           " to the folder it stands for.");
  s.at(24, 2, "Until then the tools cannot write their files there.");
}

void drawDefaultsPanel(Session& s) {
  s.colors(s.pal().RED_FG, s.pal().WHITE_BG);
  drawDoubleBox(s, 1, 50, 18, 28);
  s.at(18, 50, "╚════ Any Key continues ═════╝");
  shadow(s, 49, 2, 18, 31);
}

// The main and file menus' names, each at its place, and in the free row above the drive a
// pointer to the corpus menu, whose own F5 lists its files.
void writeMenuNames(Session& s) {
  s.at(5, 52, "Word Index output: TEXT.NDX");
  s.at(7, 52, "Word Freq. List: FREQ.TBL");
  s.at(9, 52, "Char. Freq. Table & Graph:");
  s.at(10, 54, "CHARFREQ.GRF");
  s.at(12, 52, "Concord. Search List:");
  s.at(13, 54, "KWIC.TBL");
  s.at(15, 52, "Split Files: FILENAME.1 etc");
  if (!s.corpusResults.empty()) s.at(16, 52, "F6 Corpus: " + s.corpusResults[0] + " etc");
}

// F5 in the corpus menu: that menu's result files, one a row under their heading.
void writeCorpusNames(Session& s) {
  s.at(5, 52, "Corpus Menu (F6):");
  for (size_t i = 0; i < s.corpusResults.size() && i < 10; ++i)
    s.at(6 + static_cast<int>(i), 54, s.corpusResults[i]);
}

}  // namespace

void selectDefaultDrive(Session& s) {
  drawDialogBox(s);
  s.colors(s.pal().RED_FG, s.pal().WHITE_BG);
  s.st.defaultDrive.clear();
  drawDriveScreen(s);
  s.st.defaultDrive = readDriveLetter(s) + ":";
  s.colors(s.pal().BLINK_RED, s.pal().WHITE_BG);
  s.at(19, 35, s.st.defaultDrive);
  warnIfNotSetUp(s, s.st.defaultDrive[0]);
  waitContinue(s);
  enterMainMenu();
}

void showDefaultNames(Session& s) {
  drawDefaultsPanel(s);
  s.colors(s.pal().BLUE_FG, s.pal().WHITE_BG);
  s.at(2, 55, "DEFAULT FILENAMES");
  s.at(3, 55, repeat("─", 17));
  if (s.st.f5 == F5Variant::CorpusMenu)
    writeCorpusNames(s);
  else
    writeMenuNames(s);
  s.at(17, 52, "DEFAULT DRIVE is ");
  s.colors(s.pal().BLINK_RED, s.pal().WHITE_BG);
  s.at(17, 71, s.st.defaultDrive);
  s.con.waitKey();
  if (s.st.f5 == F5Variant::FileMenu) enterFileMenu();
  if (s.st.f5 == F5Variant::CorpusMenu) enterCorpusMenu();
  refreshMainMenu();
}

}  // namespace shell
