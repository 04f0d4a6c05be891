// Start-up, the palettes, the main screen with its colours, its loop and the quit question.
#include <gtest/gtest.h>

#include "dosfs/cp437.h"
#include "shell/driver.h"
#include "shell/palette.h"
#include "support/fakes.h"

namespace {

using qxtest::Harness;
namespace keys = platform::keys;

// Pins the raw numbers of each role, since screens name roles and rely on the set to keep text
// readable on a monochrome display.
TEST(Palette, MonochromeSet) {
  shell::Palette p = shell::Palette::monochrome();
  // Every foreground role is black but the bright yellow and the two blinking ones.
  for (int fg : {p.BLACK_FG, p.BLUE_FG, p.GREEN_FG, p.RED_FG, p.MAGENTA_FG, p.WHITE_FG, p.GRAY_FG,
                 p.LIGHT_BLUE_FG, p.LIGHT_GREEN, p.LIGHT_CYAN_FG, p.LIGHT_RED, p.LIGHT_MAGENTA_FG,
                 p.BLINK_WHITE, p.BLINK_LIGHT_RED})
    EXPECT_EQ(fg, 0);
  EXPECT_EQ(p.YELLOW_FG, 14);
  // Blinking adds 16 to a colour: black is 0, so both roles become 16 here.
  EXPECT_EQ(p.BLINK_BLUE, 16);
  EXPECT_EQ(p.BLINK_RED, 16);
  for (int bg : {p.BLACK_BG, p.CYAN, p.RED_BG, p.MAGENTA_BG, p.BROWN, p.WHITE_BG, p.GRAY_BG,
                 p.LIGHT_BLUE_BG, p.LIGHT_CYAN_BG, p.LIGHT_MAGENTA_BG, p.YELLOW_BG})
    EXPECT_EQ(bg, 7);
  // These two stay 0 while the backgrounds above are 7, so a black area in this set has to use one
  // of them or a plain 0. BLACK_BG would give white.
  EXPECT_EQ(p.GREEN_BG, 0);
  EXPECT_EQ(p.BLUE_BG, 0);
}

// The blinking roles are again the colour plus 16: 12 + 16 = 28 for light red and 1 + 16 = 17 for
// blue.
TEST(Palette, ColourSet) {
  shell::Palette p = shell::Palette::colour();
  EXPECT_EQ(p.BLINK_LIGHT_RED, 28);
  EXPECT_EQ(p.BLINK_BLUE, 17);
  EXPECT_EQ(p.GRAY_BG, 8);
  EXPECT_EQ(p.YELLOW_BG, 14);
  EXPECT_EQ(p.CYAN, 3);
}

// Five keys that answer nothing come before "n". F1 must not open the help here: the list of
// commands is compared whole, so an extra QXAID would fail the test.
TEST(StartUp, IgnoresOtherKeysThenRunsCommandsInOrder) {
  Harness h;
  h.term.keys({"x", keys::F(1), "\x1b", "\r", "5", "n"});
  h.runProgram();
  std::vector<std::string> expected{"GRAYSET", "RANKIX QX", "KARTO QX", "NUMBRA /QX"};
  EXPECT_EQ(h.runner.lines, expected);
  // Shows that "n" also chose the monochrome set and not just the GRAYSET command.
  EXPECT_EQ(h.s.st.pal.BLUE_BG, 0);
  EXPECT_EQ(h.s.st.editorName, "ED");
  EXPECT_EQ(h.term.beeps, 0);
}

TEST(StartUp, QuestionBoxAndLowerCaseYes) {
  Harness h;
  h.term.keys({"y"});
  // The hook is called while a command runs, which is the only moment to see the question box
  // before later steps clear it. Its checks are skipped if HUESET never runs, so the test of the
  // first command further down is needed too.
  h.runner.output = [&](const std::string& line, platform::Screen&) {
    if (line == "HUESET") {
      // The question is still on the screen when the display set-up runs.
      EXPECT_EQ(h.text(7, 10, 47), "│             Welcome to QUARLEX              │");
      EXPECT_EQ(h.text(12, 10, 47), "│                ( Y  or  N )                 │");
      EXPECT_EQ(h.text(19, 10, 47), "└─────────────────────────────────────────────┘");
    }
  };
  h.runProgram();
  EXPECT_EQ(h.runner.lines.front(), "HUESET");
  // This role is 28 in the colour set and 0 in the monochrome one, so it tells which was loaded.
  EXPECT_EQ(h.s.st.pal.BLINK_LIGHT_RED, 28);
  // Each start-up tool runs on a cleared screen in WHITE_FG on WHITE_BG.
  for (size_t i = 2; i < 4; ++i) {
    // One screen is stored for each command in the order they ran; index 0 is the display set-up,
    // and 2 and 3 are the last two tools.
    const auto& screen = h.runner.screensAtRun[i];
    EXPECT_EQ(screen.at(12, 40).bg, 7);
    EXPECT_EQ(screen.at(12, 40).ch, U' ');
    EXPECT_EQ(screen.cursorRow, 1);
  }
}

// Googletest builds a new fixture for each test, so every TEST_F starts from its own session, left
// waiting in the main menu of the colour set.
struct MainScreen : ::testing::Test {
  Harness h;
  void SetUp() override {
    h.term.keys({"y"});
    h.runProgram();
  }
};

// Writes text into an 80-column row at a column, as the screen would show it.
std::string overlay(std::string row, int col, const std::string& text) {
  std::u32string r32(80, U' ');
  // Turns UTF-8 into code points so that a column is an index into cells, not bytes. The text must
  // be whole UTF-8, because the lead byte alone decides how many bytes are read.
  auto widen = [](const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      // The shift leaves just the payload bits of the lead byte. "═" is E2 95 90: the length is 3,
      // the mask 0x0F leaves 2, and adding six bits from each following byte gives 0x95 and then
      // 0x2550.
      char32_t cp = len == 1 ? c : c & (0x7F >> len);
      for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      out += cp;
      i += len;
    }
    return out;
  };
  r32 = widen(row);
  // Brings the row to exactly 80 cells, so the result can be compared with a whole screen row.
  r32.resize(80, U' ');
  std::u32string t = widen(text);
  // Columns count from 1, hence the minus one; what would pass column 80 is dropped.
  for (size_t i = 0; i < t.size() && col - 1 + i < 80; ++i) r32[col - 1 + i] = t[i];
  std::string out;
  for (char32_t cp : r32) dosfs::appendUtf8(out, cp);
  return out;
}

TEST_F(MainScreen, RowsAndTexts) {
  std::string blank(80, ' ');
  // Two sides and 76 blanks are 78 cells, so a frame that starts in column 2 ends in column 79 and
  // leaves both edge columns blank.
  std::string frameSide = overlay(blank, 2, "║" + std::string(76, ' ') + "║");
  // Nested calls work from the inside out, and later text covers earlier text. In row 2 the clock
  // is copied from the screen itself, so this test cannot catch a wrong time; the clock test does
  // that.
  std::vector<std::string> rows = {
      overlay(blank, 2,
              "╒═════════════╦════════════════════════════════════════════╦═════════════════╕"),
      overlay(overlay(overlay(overlay(blank, 2,
                                      "│ Date:       ║                QUARLEX 2.0b                "
                                      "║   Time:          "),
                              10, "03-27"),
                      76, "   │"),
              71, h.text(2, 71, 5)),
      overlay(blank, 2,
              "╞═════════════╩═════════════════╤══════════════════════════╩═════════════════╡"),
      overlay(blank, 2,
              "│  ╔════╗       ╔════╗          │ Free to share and change: MIT License      │"),
      overlay(blank, 2,
              "│  ║ F1 ║ Help  ║ F2 ║ Info.    └────────────────────────────────────────────┤"),
      overlay(blank, 2,
              "│  ╚════╝       ╚════╝          ╔════╗ Default  ╔════╗ Temp.    ╔═════╗      │"),
      overlay(blank, 2,
              "│  ╔════╗       ╔════╗ Default  ║ F5 ║ Files &  ║ F9 ║ Exit to  ║ F10 ║ Quit │"),
      overlay(blank, 2,
              "│  ║ F3 ║ Edit  ║ F4 ║ Drive    ╚════╝ Drive    ╚════╝ DOS      ╚═════╝      │"),
      overlay(
          overlay(blank, 2,
                  "│  ╚════╝       ╚════╝ Select.                                               │"),
          48, "(press function keys)"),
      overlay(blank, 2,
              "└────────────────────────────────────────────────────────────────────────────┘"),
      overlay(blank, 2,
              "╔═══════════════════════════════ Main Menu ══════════════════════════════════╗"),
      frameSide,
      overlay(frameSide, 8,
              "1. Directories                    5. Word Index / Frequency / Density"),
      overlay(frameSide, 8, "2. File Management / Conversion   6. Char. Frequency / Density"),
      overlay(frameSide, 8, "3. View/Page/Window Files         7. Mini-Concordance"),
      overlay(frameSide, 8, "4. Counters / Statistics          8. Word / String Search"),
      frameSide,
      overlay(frameSide, 28, "9. Printing Options"),
      frameSide,
      overlay(frameSide, 26, "DEFAULT DRIVE NOT SET - [F4]"),
      overlay(blank, 2,
              "║                ╔═══════════════════════════════════════╗                   ║"),
      overlay(
          overlay(blank, 2,
                  "╚════════════════╝                                       ╚═══════════════════╝"),
          22, "    Choose tool option by number    "),
  };
  for (int r = 1; r <= 22; ++r) EXPECT_EQ(h.row(r), rows[r - 1]) << "row " << r;
  EXPECT_EQ(h.row(23), blank);
  EXPECT_EQ(h.text(4, 34, 1), "│");  // the notice's own box
  EXPECT_EQ(h.text(3, 34, 1), "╤");
  EXPECT_EQ(h.text(5, 34, 1), "└");
  EXPECT_EQ(h.text(5, 79, 1), "┤");
  EXPECT_EQ(h.text(11, 35, 9), "Main Menu");
}

// The numbers are those of the colour set, which the fixture chose with "y".
TEST_F(MainScreen, Colours) {
  struct Case {
    int row, col, fg, bg;
    bool blink;
  } cases[] = {
      {1, 2, 11, 0, false},   // header LIGHT_CYAN_FG on BLACK_BG
      {2, 10, 12, 0, false},  // date LIGHT_RED
      {2, 71, 12, 0, false},  // clock LIGHT_RED
      {9, 48, 4, 0, false},   // "(press function keys)" RED_FG
      {11, 2, 0, 5, false},   // frame BLACK_FG on MAGENTA_BG
      {13, 8, 7, 5, false},   // menu text WHITE_FG on MAGENTA_BG
      {20, 26, 4, 7, true},   // warning BLINK_RED on WHITE_BG
      {22, 22, 4, 7, false},  // prompt RED_FG on WHITE_BG
      {23, 1, 7, 7, false},   // backdrop WHITE_FG on WHITE_BG
      {24, 1, 7, 7, false},   // the clear of the backdrop
  };
  for (const auto& c : cases) {
    const auto& cell = h.cell(c.row, c.col);
    EXPECT_EQ(cell.fg, c.fg) << c.row << "," << c.col;
    EXPECT_EQ(cell.bg, c.bg) << c.row << "," << c.col;
    // A cell keeps blinking apart from its colour, so the warning reads as colour 4 with the flag
    // set, not as 4 plus 16.
    EXPECT_EQ(cell.blink, c.blink) << c.row << "," << c.col;
  }
  EXPECT_EQ(h.con.screen().border, 1);
  // An operation starts with BLUE_FG on WHITE_BG.
  EXPECT_EQ(h.con.foreground(), 1);
  EXPECT_EQ(h.con.background(), 7);
}

TEST(MainMenu, ClockFollowsTheTime) {
  Harness h;
  h.term.keys({"y"});
  // Counted in ticks of 18.2065 a second: 1098 ticks are about 60.3 seconds, while a minute takes
  // about 1092.4. Any wait longer than a minute must turn the displayed minute.
  h.term.idleLimit = 18 * 61;  // a minute and a bit of idle waiting
  h.runProgram();
  EXPECT_EQ(h.text(2, 71, 5), "14:06");
}

TEST(MainMenu, NonChoiceKeysLeaveItUnchanged) {
  // The untouched session serves as the expected screen, so all 25 rows can be compared without
  // spelling them out.
  Harness quiet, pressed;
  quiet.term.keys({"y"});
  pressed.term.keys({"y", "0", "A", "\x1b", "\r", keys::up(), keys::F(7)});
  quiet.runProgram();
  pressed.runProgram();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(pressed.row(r), quiet.row(r)) << "row " << r;
  EXPECT_EQ(pressed.term.beeps, 0);
}

TEST(MainMenu, ChoiceRunsItsOperationThenRedrawsAfresh) {
  Harness h;
  int called = 0;
  // The index is the digit typed in the menu. Replacing the entry lets the test see the call and
  // leave a mark outside the main screen's own rows.
  h.s.mainChoices[5] = [&](shell::Session& s) {
    ++called;
    s.at(23, 1, "left by the tool");
  };
  h.term.keys({"y", "5"});
  h.runProgram();
  EXPECT_EQ(called, 1);
  // Coming back from a tool clears the screen first, unlike the redraw after the F5 panel, which
  // would leave this text standing.
  EXPECT_EQ(h.text(23, 1, 16), std::string(16, ' '));  // the main screen was drawn afresh
}

TEST(Quit, YesEndsWithABlankGreyScreen) {
  Harness h;
  h.term.keys({"y", keys::F(10), "y"});
  // True means the user quit; a session whose script merely ran out gives false.
  EXPECT_TRUE(h.runProgram());
  EXPECT_EQ(h.row(12), std::string(80, ' '));
  EXPECT_EQ(h.cell(12, 40).fg, 7);
  EXPECT_EQ(h.cell(12, 40).bg, 0);
  EXPECT_EQ(h.con.screen().border, 0);
  EXPECT_EQ(h.con.screen().cursorRow, 1);
}

TEST(Quit, AnyOtherKeyReturnsToAFreshMainScreen) {
  for (std::string answer : {"n", "\x1b", "q"}) {
    Harness h;
    h.term.keys({"y", keys::F(10)});
    h.term.pause(2);
    h.term.keys({answer});
    EXPECT_FALSE(h.runProgram()) << answer;
    // The question starts in the same cells. The menu text "4. Counters / Statistics" begins at
    // column 8, which puts "Statistics" at column 22, so one read tells the two screens apart.
    EXPECT_EQ(h.text(16, 22, 10), "Statistics") << answer;  // the menu text, not the question
  }
}

TEST(Quit, QuestionBox) {
  Harness h;
  h.term.keys({"y", keys::F(10)});
  h.runProgram();
  EXPECT_EQ(h.text(16, 22, 33), "Do you really wish to quit? (Y/N)");
  EXPECT_EQ(h.cell(16, 22).fg, 4);
  EXPECT_EQ(h.cell(16, 22).bg, 7);
  EXPECT_EQ(h.text(13, 15, 3), "┌──");
  // The shadow reaches one column to the left of the box, whose corner is at column 15.
  EXPECT_EQ(h.text(22, 14, 3), "▒▒▒");
}

TEST(Failure, UntrappedFailureLeavesTheDriver) {
  Harness h;
  // The screen has 25 rows, so moving to row 30 makes the console raise a failure inside an
  // operation.
  h.s.mainChoices[1] = [](shell::Session& s) { s.con.moveCursor(30, 1); };
  h.term.keys({"y", "1"});
  try {
    h.runProgram();
    // Reached only if the run returns normally. The driver must let the failure through to its
    // caller, and the number is checked so that a different failure does not pass for this one.
    FAIL() << "the failure did not end the program";
  } catch (const console::Failure& f) {
    EXPECT_EQ(f.number, 5);
  }
}

}  // namespace
