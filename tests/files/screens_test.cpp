// The file menu's screen, keys and exits, and the tools' not-found handling at its places.
#include <gtest/gtest.h>

#include "files/session.h"
#include "platform/keys.h"
#include "shell/file_check.h"
#include "shell/palette.h"

namespace {

using filestest::inFileMenu;
using filestest::landing;
using filestest::TempDrive;
using filestest::toolLines;
namespace keys = platform::keys;

// Opens the file menu without further input and checks the screen twice: whole rows for the texts,
// then sample cells for the colours.
TEST(FileMenu, HeaderChoicesAndColours) {
  qxtest::Harness h;
  inFileMenu(h, {});
  const std::pair<int, std::string> texts[] = {
      {1, " ╒═════════════╦════════════════════════════════════════════╦═════════════════╕"},
      {4, " │  ╔════╗       ╔════╗          │ Free to share and change: MIT License      │"},
      {9, " │  ╚════╝       ╚════╝ Select.                (press function keys)          │"},
      {10, " ╞════════════════════════════════════════════════════════════════════════════╡"},
      {11, " │  QUARLEX File Management & Conversion Utility               with FILTRA    │"},
      {12, " ╘════════════════════════════════════════════════════════════════════════════╛"},
      {14, " ║                            Select by number                                ║"},
      {16, " ║         1. Directory / Sub Directories  5. Upper/Lower Case File           ║"},
      {17, " ║         2. View Files                   6. Split / Combine / Merge Files   ║"},
      {18, " ║         3. Copy, Name or Erase Files    7. KeyWord List (for Concord.)     ║"},
      {19, " ║         4. Make File ASCII              8. Number Lines in File            ║"},
      {20, " ║                           9. Main Menu                                     ║"},
      {22, " ╚═════════════════════════════ Files Menu ═══════════════════════════════════╝"},
  };
  // The table's texts stop one column short of a full row, so the blank in the last column is
  // added here and anything stray right of the frame fails.
  for (const auto& [row, text] : texts) EXPECT_EQ(h.row(row), text + " ") << "row " << row;
  // The day before the month at column 11, the clock's hours and minutes at column 71.
  EXPECT_EQ(h.row(2), " │ Date:  27/03║                QUARLEX 2.02                ║   Time: " +
                          h.s.st.clockTime.substr(0, 5) + "   │ ");
  // Rows and columns count from 1. The date begins at column 11 because the blank, the frame and
  // "Date:" with its spaces fill the ten columns before it.
  struct Cell {
    int row, col, fg, bg;
    bool blink;
  } cells[] = {
      {1, 2, 11, 0, false},   // header LIGHT_CYAN_FG on BLACK_BG
      {2, 11, 12, 0, false},  // date LIGHT_RED
      {2, 71, 12, 0, false},  // clock
      {9, 48, 4, 0, false},   // RED_FG
      {14, 31, 12, 1, true},  // BLINK_LIGHT_RED on LIGHT_BLUE_BG
      {16, 12, 7, 1, false},  // choices WHITE_FG on LIGHT_BLUE_BG
      {22, 33, 5, 1, false},  // MAGENTA_FG edge
      {23, 1, 7, 7, false},   // backdrop
  };
  for (const Cell& c : cells) {
    EXPECT_EQ(h.cell(c.row, c.col).fg, c.fg) << c.row << "," << c.col;
    EXPECT_EQ(h.cell(c.row, c.col).bg, c.bg) << c.row << "," << c.col;
    EXPECT_EQ(h.cell(c.row, c.col).blink, c.blink) << c.row << "," << c.col;
  }
}

// The sessions differ just in the five rejected keys, so the first is the expected picture of the
// second. Row 2 is compared as well, so both must show the same clock time.
TEST(FileMenu, NonChoiceKeysBeepAndChangeNothing) {
  qxtest::Harness quiet, pressed;
  inFileMenu(quiet, {});
  inFileMenu(pressed, {"0", "a", " ", keys::up(), "\r"});
  EXPECT_EQ(pressed.term.beeps, 5);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(pressed.row(r), quiet.row(r)) << "row " << r;
}

// No item follows the one that opens the menu, so the clock has to be redrawn while the menu waits
// for a key. The idle limit, 18 * 61 = 1098, must be set before the session runs.
TEST(FileMenu, ClockKeepsBeingRefreshed) {
  qxtest::Harness h;
  h.term.idleLimit = 18 * 61;
  inFileMenu(h, {});
  EXPECT_EQ(h.text(2, 71, 5), "14:06");
}

// Where each way out of the menus and tools lands, and whether a key wait came first.
TEST(FileMenu, Exits) {
  // One drive serves all the cases. Without realCommands the command lines are recorded but not
  // run, so a copy or rename leaves the files as the next case needs them.
  TempDrive drive;
  struct Case {
    const char* name;
    // An item that begins with an equals sign is a whole typed answer, and a lone equals sign is
    // the empty answer. Other items are single key presses.
    std::vector<std::string> items;
    std::string landing;
  } cases[] = {
      {"Esc", {"\x1b"}, "main menu"},
      {"9", {"9"}, "main menu"},
      {"directories 3", {"1", "3"}, "file menu"},
      {"directories 4", {"1", "4"}, "file menu"},
      {"directories Esc", {"1", "\x1b"}, "file menu"},
      {"tree Esc", {"1", "1", "\x1b"}, "file menu"},
      {"directory list ends in a key wait", {"1", "2", "="}, "key wait"},
      {"directory list, then a key", {"1", "2", "=", "k"}, "file menu"},
      {"view, empty answer", {"2", "="}, "file menu"},
      {"view ends in a key wait", {"2", "=b:in.txt"}, "key wait"},
      {"copy menu 4", {"3", "4"}, "file menu"},
      {"copy menu Esc", {"3", "\x1b"}, "file menu"},
      {"copy, empty source", {"3", "1", "="}, "file menu"},
      {"copy done", {"3", "1", "=b:in.txt", "=b:x.txt", "k"}, "file menu"},
      {"remove, N needs no key", {"3", "2", "=b:one.bak", "N"}, "file menu"},
      {"rename, empty path", {"3", "3", "="}, "file menu"},
      {"rename done", {"3", "3", "=b:", "=a", "=b", "k"}, "file menu"},
      {"ascii 4", {"4", "4"}, "main menu"},
      {"ascii Esc", {"4", "\x1b"}, "file menu"},
      {"ascii, empty source", {"4", "1", "="}, "file menu"},
      {"ascii done", {"4", "1", "=b:in.txt", "=b:x.txt", "k"}, "file menu"},
      {"case 3", {"5", "3"}, "file menu"},
      {"case Esc", {"5", "\x1b"}, "file menu"},
      {"split menu 3", {"6", "3"}, "file menu"},
      {"combine menu 3", {"6", "2", "3"}, "file menu"},
      {"combine menu Esc", {"6", "2", "\x1b"}, "file menu"},
      {"merge, empty second", {"6", "2", "2", "=b:a.txt", "="}, "file menu"},
      {"merge done", {"6", "2", "2", "=b:a.txt", "=b:b.txt", "=b:c", "k"}, "file menu"},
      {"split done", {"6", "1", "=b:in.txt", "=", "k"}, "file menu"},
      {"keyword Esc", {"7", "\x1b"}, "file menu"},
      {"keyword, empty input", {"7", "1", "="}, "file menu"},
      {"keyword done", {"7", "2", "=b:a.txt", "k"}, "file menu"},
      {"number, empty input", {"8", "="}, "file menu"},
      {"number done", {"8", "=b:a.txt", "=b:n.txt", "k"}, "file menu"},
      {"F5 comes back", {keys::F(5), "k"}, "file menu"},
      {"F5 from a sub-menu comes back", {"3", keys::F(5), "k"}, "file menu"},
      {"F4 ends in the main menu", {keys::F(4), "b", "k"}, "main menu"},
  };
  // A final k is the key that ends a key wait: the directory list with an empty answer stands in
  // the wait, and the same items followed by k end in the file menu.
  for (const Case& c : cases) {
    qxtest::Harness h;
    inFileMenu(h, c.items);
    EXPECT_EQ(landing(h), c.landing) << c.name;
  }
}

// The first items open the sub-menu and the rest are keys it does not offer. For the directories,
// 1 opens the menu and 0, 5, 9, a and the cursor key give five beeps; combine and merge needs 6
// and 2 to open, which leaves four. The keyword menu ignores wrong keys without a sound, so its
// count is 0.
TEST(FileMenu, SubMenusBeepOnKeysOutsideTheirChoices) {
  struct Case {
    const char* name;
    std::vector<std::string> items;
    int beeps;
  } cases[] = {
      {"directories", {"1", "0", "5", "9", "a", keys::up()}, 5},
      {"copy, remove, rename", {"3", "0", "5", "9", "a", keys::up()}, 5},
      {"ascii", {"4", "0", "5", "9", "z"}, 4},
      {"case", {"5", "0", "4", "9", "z"}, 4},
      {"split, combine", {"6", "0", "4", "a", keys::down()}, 4},
      {"combine, merge", {"6", "2", "0", "4", "a", keys::down()}, 4},
      {"keyword lists, silently", {"7", "3", "a", "\r"}, 0},
  };
  for (const Case& c : cases) {
    qxtest::Harness h;
    inFileMenu(h, c.items);
    EXPECT_EQ(h.term.beeps, c.beeps) << c.name;
    EXPECT_EQ(landing(h), "other") << c.name;  // still in the sub-menu
    EXPECT_TRUE(toolLines(h).empty()) << c.name;
  }
}

// Each sub-menu in both colour sets: its texts at their places in the colours of their roles on
// the panel's LIGHT_BLUE_BG, and no character anywhere on the screen in its own background
// colour (a role that matches in one set can hide the text in the other).
TEST(FileMenu, SubMenusInBothColourSets) {
  using shell::Palette;
  // The colour is held as a pointer to a palette member, not as a number, so one table can be
  // resolved against whichever colour set the session has chosen.
  struct Text {
    int row, col;
    const char* text;
    int Palette::*fg;
  };
  const auto W = &Palette::WHITE_FG, SEL = &Palette::BLINK_LIGHT_RED;
  struct Case {
    const char* name;
    std::vector<std::string> items;
    std::vector<Text> texts;
  } cases[] = {
      {"directories",
       {"1"},
       {{16, 25, "1. Display Sub-Directories", W},
        {17, 25, "2. Directory List", W},
        {18, 25, "3. Return to File Menu", W},
        {20, 31, "Select by number", SEL}}},
      {"copy, remove, rename",
       {"3"},
       {{16, 25, "1. Copy File(s)", W},
        {17, 25, "2. Remove File(s)", W},
        {18, 25, "3. Rename File(s)", W},
        {19, 25, "4. Return to File Menu", W},
        {20, 31, "Select by number", SEL}}},
      {"ascii",
       {"4"},
       {{14, 4, "CONVERT FILES TO ASCII", W},
        {16, 15, "1. Make File ASCII           2. Make WordStar File ASCII", W},
        {17, 18, "(strip high bit)", W},
        {19, 15, "3. ASCIIize file + Add CRs   4. Return to Main Menu", W},
        {20, 18, "(WordPerfect + similar files)", W},
        {21, 28, "Select by number", SEL}}},
      {"case",
       {"5"},
       {{14, 5, "UPPER / LOWER CASE FILE CONVERSION", W},
        {16, 20, "1.  All Upper Case      2.  All Lower Case", W},
        {18, 30, "3. Return to File Menu", W},
        {20, 31, "Select by number", SEL}}},
      {"split, combine",
       {"6"},
       {{14, 4, "FILE SPLITTER / COMBINER / MERGER", W},
        {16, 20, "1.  Split Files      2.  Combine / Merge Files", W},
        {18, 30, "3. Return to File Menu", W},
        {20, 31, "Select by number", SEL}}},
      {"combine, merge",
       {"6", "2"},
       {{14, 5, "-- FILE COMBINER / MERGER --", W},
        {16, 20, "1. Concatenate Files (Tag front of file2 on end of file1)", W},
        {17, 20, "2. Merge Sorted Files", W},
        {18, 30, "3. Return to File Menu", W},
        {20, 31, "Select by number", SEL}}},
      {"keyword lists",
       {"7"},
       {{14, 4, "Keyword List Maker", &Palette::LIGHT_MAGENTA_FG},
        {16, 4, "Select the type of search list you wish for the concordance",
         &Palette::LIGHT_MAGENTA_FG},
        {17, 5, "1.  words/embedded strings     2.  words only", &Palette::LIGHT_MAGENTA_FG}}},
  };
  for (bool colour : {true, false}) {
    for (const Case& c : cases) {
      const std::string where = std::string(colour ? "colour " : "monochrome ") + c.name;
      // The session is put together by hand because the colour question is answered differently in
      // each round: y or n, then 2 for the file menu, then the sub-menu's keys. Wiring and keys
      // must be in place before runProgram.
      qxtest::Harness h;
      app::wireMenus(h.s);
      h.term.keys({colour ? "y" : "n", "2"});
      filestest::feed(h, c.items);
      h.runProgram();
      // The palette is read after the run, since the answer to the colour question settles it
      // during the session.
      const Palette& p = h.s.st.pal;
      for (const Text& t : c.texts) {
        std::string text = t.text;
        ASSERT_EQ(h.text(t.row, t.col, static_cast<int>(text.size())), text) << where;
        int fg = p.*t.fg;  // 16-31 blink; a background of 8-15 shows as the colour minus 8
        // A foreground of 28 gives 28 & 15 = 12 with blink, because it is at least 16; a
        // background of 9 gives 9 & 7 = 1.
        const platform::Cell want{U' ', static_cast<uint8_t>(fg & 15),
                                  static_cast<uint8_t>(p.LIGHT_BLUE_BG & 7), fg >= 16};
        for (int col = t.col; col < t.col + static_cast<int>(text.size()); ++col) {
          // The copy's character is replaced by a blank to match the wanted cell, so the
          // comparison is about colour and blink alone.
          platform::Cell got = h.cell(t.row, col);
          got.ch = U' ';
          if (got == want) continue;
          ADD_FAILURE() << where << ": " << t.text << " at " << t.row << "," << col << " is "
                        << int(got.fg) << " on " << int(got.bg) << (got.blink ? " blinking" : "");
          break;
        }
      }
      // Blanks are skipped, as a backdrop may have one colour for both. The count stands last in
      // the condition, so it rises just for hidden characters, and the negation lets the first one
      // on a screen be reported and the rest pass quietly.
      int hidden = 0;
      for (int r = 1; r <= 25; ++r)
        for (int col = 1; col <= 80; ++col)
          if (h.cell(r, col).ch != U' ' && h.cell(r, col).fg == h.cell(r, col).bg && !hidden++)
            ADD_FAILURE() << where << ": the character at " << r << "," << col
                          << " is in its background colour";
    }
  }
}

// A source that matches no file: the tool's own texts at their places, then the key wait,
// and no command.
TEST(FileCheck, NotFoundTextsAtTheirPlaces) {
  TempDrive drive;
  // The blanks behind the words are compared too, so remains of a longer prompt would fail. The
  // narrow text is 33 characters plus 4 blanks, columns 5 to 41; the wide one is 33 plus 19,
  // columns 5 to 56.
  const std::string narrow1 = "File not found -- Check Directory    ";
  const std::string wide1 = "File not found -- Check Directory" + std::string(19, ' ');
  const std::string wide2 = "    or type again" + std::string(16, ' ');
  struct Case {
    const char* name;
    std::vector<std::string> items;
    // The embedded strings tool writes from column 3 with two more blanks in front, so its words
    // stand in the same columns as those of the other tools.
    std::vector<shell::NotFoundLine> lines;
  } cases[] = {
      {"copy", {"3", "1", "=b:none.txt"}, {{17, 5, narrow1}, {18, 5, "    or type again"}}},
      {"remove", {"3", "2", "=b:*.zip"}, {{17, 5, narrow1}, {18, 5, "    or type again"}}},
      {"ascii", {"4", "1", "=b:none.txt"}, {{17, 5, narrow1}, {18, 5, "    or type again"}}},
      {"split", {"6", "1", "=b:none.txt"}, {{17, 5, wide1}, {18, 5, wide2}}},
      {"merge, second input",
       {"6", "2", "2", "=b:a.txt", "=b:none.txt"},
       {{17, 5, wide1}, {18, 5, wide2}}},
      {"embedded strings",
       {"7", "1", "=b:none.txt"},
       {{17, 3, "  File not found -- Check Directory" + std::string(25, ' ')},
        {18, 3, "      or type again" + std::string(21, ' ')}}},
      {"words only", {"7", "2", "=b:none.txt"}, {{17, 5, wide1}, {18, 5, wide2}}},
      {"number lines", {"8", "=b:none.txt"}, {{17, 5, wide1}, {18, 5, wide2}}},
  };
  for (const Case& c : cases) {
    qxtest::Harness h;
    inFileMenu(h, c.items);
    // The key-wait box at the bottom covers the rows from column 41 on.
    bool boxBelow = h.text(17, 46, 4) == "Type";
    for (const shell::NotFoundLine& line : c.lines) {
      // Cuts the expected text where the key box begins: a text at column 5 keeps 41 - 5 = 36
      // characters, columns 5 to 40, and one at column 3 keeps 38. Without the box, npos keeps it
      // whole.
      std::string shown = line.text.substr(0, boxBelow ? 41 - line.col : std::string::npos);
      EXPECT_EQ(h.text(line.row, line.col, static_cast<int>(shown.size())), shown)
          << c.name << " row " << line.row;
      EXPECT_EQ(h.cell(line.row, line.col + 4).fg, 7) << c.name;
      EXPECT_EQ(h.cell(line.row, line.col + 4).bg, 1) << c.name;
    }
    EXPECT_EQ(landing(h), "key wait") << c.name;
    EXPECT_TRUE(toolLines(h).empty()) << c.name;
  }
}

// A missing directory is treated apart from a missing file: the tool goes to the key wait without
// the not-found text.
TEST(FileCheck, MissingDirectoryShowsNoMessage) {
  TempDrive drive;
  for (std::vector<std::string> items :
       {std::vector<std::string>{"3", "1", "=b:nodir\\a.txt"}, {"8", "=b:nodir\\a.txt"}}) {
    qxtest::Harness h;
    inFileMenu(h, items);
    // For the copy, the screen's own text still stands where the not-found message would have
    // begun; in the numbering screen those columns stay blank.
    EXPECT_EQ(h.text(17, 5, 4), items[0] == "3" ? "Sour" : "    ");
    EXPECT_EQ(h.row(18).find("or type again"), std::string::npos);
    EXPECT_EQ(landing(h), "key wait");
    EXPECT_TRUE(toolLines(h).empty());
  }
}

// A function key pressed while a tool asks runs when the answer is ended; the tool is
// abandoned and its command never runs.
TEST(FileMenu, FunctionKeyAbandonsTheTool) {
  // The drive holds the source files, so the empty command list is due to the function key and not
  // to a source that was not found.
  TempDrive drive;
  struct Case {
    // The first case types its answer key by key so that F5 falls in the middle: the letters after
    // it and Enter still go to the question, and k ends the wait that follows. In the second, F10
    // comes at the next question, which Enter ends.
    std::vector<std::string> items;
    std::string landing;
  } cases[] = {
      {{"3", "1", "b", ":", "a", keys::F(5), ".", "t", "x", "t", "\r", "k"}, "file menu"},
      {{"4", "1", "=b:in.txt", keys::F(10), "\r", "n"}, "main menu"},
  };
  for (const Case& c : cases) {
    qxtest::Harness h;
    inFileMenu(h, c.items);
    EXPECT_TRUE(toolLines(h).empty()) << c.items[0];
    EXPECT_EQ(landing(h), c.landing) << c.items[0];
  }
}

}  // namespace
