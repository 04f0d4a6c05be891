// The tools' texts at their rows, columns and colours, the screens their commands find, the
// rows written over by long names, and the not-found texts.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "analysis/analysis.h"
#include "analysis/session.h"
#include "shell/session.h"

// kitOutput passes this to posix_spawn, so the child gets the test's own environment. POSIX leaves
// the declaration to the program, and it stands outside the unnamed namespace because it must name
// the C library's variable.
extern char** environ;

namespace {

using analysistest::fromMainMenu;
using analysistest::landing;
using analysistest::TempDrive;
using analysistest::toolLines;
using analysistest::writesTheResult;

// Numbers as a screen cell holds them, so they compare directly with the cell's fg, bg and blink.
struct Colour {
  int fg, bg;
  bool blink;
};

// Three separate EXPECTs, so a wrong cell reports each part that differs and the test goes on to
// the next place.
void expectColour(const qxtest::Harness& h, int row, int col, Colour c, const std::string& what) {
  EXPECT_EQ(h.cell(row, col).fg, c.fg) << what << " " << row << "," << col;
  EXPECT_EQ(h.cell(row, col).bg, c.bg) << what << " " << row << "," << col;
  EXPECT_EQ(h.cell(row, col).blink, c.blink) << what << " " << row << "," << col;
}

// A text expected at its place, with the colours of its first cell.
struct Placed {
  // Counted from 1, like the screen's 25 rows and 80 columns.
  int row, col;
  std::string text;
  // A text in two colours needs one entry for each part, as row 17 of the concordance's file names
  // has at columns 5 and 56.
  Colour colour;
};

void expectPlaced(const qxtest::Harness& h, const std::vector<Placed>& texts,
                  const std::string& what) {
  for (const Placed& t : texts) {
    int width = 0;
    // Counts characters, not bytes: in UTF-8 the bytes after a character's first have the form
    // 10xxxxxx and are skipped. "┌" is three bytes but adds 1 to the width, the one cell it takes
    // on the screen.
    for (unsigned char ch : t.text) width += (ch & 0xC0) != 0x80;
    EXPECT_EQ(h.text(t.row, t.col, width), t.text) << what << " row " << t.row;
    expectColour(h, t.row, t.col, t.colour, what + " " + t.text);
  }
}

// n cells from (row, col) of the screen the command numbered i found (0-3 are the start-up's).
std::string foundText(qxtest::Harness& h, size_t i, int row, int col, int n) {
  // h.text reads the console's current screen, so the recorded one is put in its place for the
  // reading and the current one is restored afterwards; later checks in the same test see the
  // final screen again. An index past the recorded screens makes at() throw, which is why tests
  // first assert that five lines were run: four of the start-up and the tool's own at index 4.
  platform::Screen shown = h.con.screen();
  h.con.screen() = h.runner.screensAtRun.at(i);
  std::string text = h.text(row, col, n);
  h.con.screen() = shown;
  return text;
}

// The cursor as the command found it, which is where its output begins. It is read straight from
// the recorded screen, with no exchange of screens as in foundText.
std::pair<int, int> foundCursor(const qxtest::Harness& h, size_t i) {
  const platform::Screen& screen = h.runner.screensAtRun.at(i);
  return {screen.cursorRow, screen.cursorCol};
}

const Colour kRedOnWhite{4, 7, false}, kBlueOnWhite{1, 7, false}, kBlinkRedOnWhite{4, 7, true},
    kRedOnCyan{4, 3, false}, kBlueOnCyan{1, 3, false};

// A harness stops at the point where its items run out, so the items choose the screen under test:
// none leaves the menu waiting, one key leaves the prompt of that choice waiting.
TEST(ViewMenu, MenuAndPromptScreens) {
  qxtest::Harness menu, oneWay, pager;
  fromMainMenu(menu, "3", {});
  expectPlaced(menu,
               {{13, 15, "┌", {11, 7, false}},
                {14, 17, "Select a number below", kBlinkRedOnWhite},
                {16, 20, "1. View a File      2. Bi-directional Pager", kRedOnWhite},
                {18, 20, "(one-way scroll)  (searches strings; windows)", kRedOnWhite},
                {11, 35, "Main Menu", {0, 5, false}}},
               "menu");
  // Both hints stay readable while the prompt waits.
  fromMainMenu(oneWay, "3", {"1"});
  expectPlaced(oneWay,
               {{14, 17, "Ctrl-S stops scrolling.", kBlueOnWhite},
                {15, 17, "Any key resumes scroll.", kBlueOnWhite},
                {17, 17, "Name of file to view: ", kRedOnWhite}},
               "one way");
  // Columns 16 to 64 of the row that held the menu's two choices (columns 20 to 62) must be blank,
  // or remains of the menu would stand between the hints and the prompt.
  EXPECT_EQ(oneWay.text(16, 16, 49), std::string(49, ' '));
  fromMainMenu(pager, "3", {"2"});
  expectPlaced(pager,
               {{14, 17, "BROWZ.COM", kRedOnWhite},
                {18, 17, "Type name of file to view <cr> or", kBlueOnWhite},
                {19, 17, "type <cr> to return to menu: ", kBlueOnWhite}},
               "pager");
}

// The one-way view pauses and puts its key wait at the top over the text. The pager, which
// pages on the alternate screen, leaves the screen as it was: it is wiped and the key wait is in
// the middle; a message the pager left there (a file it could not open) stays, the key wait at
// the top.
TEST(ViewMenu, EndingsOfTheTwoWays) {
  // One run for each ending: the output the command leaves on the screen decides, together with
  // the choice, the row where the key wait is expected.
  struct Case {
    const char* choice;
    std::string output;
    int keyBoxRow;
  } cases[] = {
      {"1", "first line of the file\n", 4},
      {"2", "", 17},
      {"2", "browz: a.txt: file not found\n", 4},
  };
  for (const Case& c : cases) {
    qxtest::Harness h;
    // Stands in for the command: it gets the screen the command would write on, and what it writes
    // there is what the tool finds when the command returns.
    h.runner.output = [&](const std::string&, platform::Screen& screen) {
      qxtest::childWrite(screen, c.output);
    };
    fromMainMenu(h, "3", {c.choice, "=a.txt"});
    // 22 is the length of "first line of the file", so the line end is left out; the pager's
    // message is cut after "file not". With no output, 22 blanks are expected, which shows that
    // the screen was wiped.
    const std::string shown = c.output.empty() ? std::string(22, ' ') : c.output.substr(0, 22);
    EXPECT_EQ(h.text(1, 1, 22), shown) << c.choice << c.output;
    EXPECT_EQ(h.text(c.keyBoxRow, 46, 27), "Type any key to continue...") << c.choice << c.output;
    EXPECT_EQ(h.cell(24, 1).bg, 7);
  }
}

TEST(CountText, ComparisonTableOverTheReport) {
  TempDrive drive;
  qxtest::Harness h;
  h.runner.output = [&](const std::string& line, platform::Screen& screen) {
    // The callback may be handed other command lines than the counter's; those must leave the
    // screen alone, or the rows counted below would shift.
    if (line.rfind("NUMBRA /A", 0) != 0) return;
    for (int i = 1; i <= 20; ++i)
      qxtest::childWrite(screen, "report line " + std::to_string(i) + "\n");
  };
  fromMainMenu(h, "4", {"=b:in.txt"});
  ASSERT_EQ(h.runner.lines.size(), 5u);
  // Row 3, column 1 is where the report has to start for the row numbers further down to hold.
  EXPECT_EQ(foundCursor(h, 4), (std::pair<int, int>{3, 1}));
  const std::string rows[] = {
      "╔═══════════════════════════════════════════════════════════════════════════╗",
      "║   For Comparison:                                                         ║",
      "║                             AVG. WRD. L.        AVG. SENT. L.             ║",
      "║                                                                           ║",
      "║       NOVELIST A               4.46               16.92                   ║",
      "║       NOVELIST B               3.92               20.55                   ║",
      "║       NOVELIST C               4.79               25.00                   ║",
      "║       TV LISTINGS MAGAZINE     4.67               16.75                   ║",
      "║       BUSINESS MAGAZINE        4.55               10.67                   ║",
      "║       TECHNICAL JOURNAL        4.84               16.33                   ║",
      "║                                                                           ║",
      "╚═══════════════════════════════════════════════════════════════════════════╝",
  };
  // 77 cells from column 2, so both side edges of the table are compared too, at columns 2 and 78.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(h.text(10 + i, 2, 77), rows[i]) << "row " << 10 + i;
  // The figures once more by their own columns: the name begins at column 10, after the edge and
  // seven blanks, and the first figure at 35.
  EXPECT_EQ(h.text(14, 35, 4), "4.46");
  EXPECT_EQ(h.text(14, 54, 5), "16.92");
  expectColour(h, 14, 10, {2, 0, false}, "table");  // GREEN_FG on GRAY_BG
  EXPECT_EQ(h.text(3, 1, 13), "report line 1");
  EXPECT_EQ(h.text(9, 1, 13), "report line 7");
  EXPECT_EQ(h.text(22, 1, 14), "report line 20");
  // Row 23 lies below both the table and the last report line, so it shows the colour the screen
  // was cleared in.
  expectColour(h, 23, 5, {5, 1, false}, "cleared screen");  // LIGHT_BLUE_BG everywhere
  EXPECT_EQ(landing(h), "key wait");
}

// The standard output of one of the kit's programs run on its arguments.
std::string kitOutput(const std::string& program, std::vector<std::string> args) {
  // out[0] is the end this process reads from, out[1] the end the child writes to. If no pipe can
  // be had the result is an empty string, which then fails the caller's comparison of rows.
  int out[2];
  if (::pipe(out) != 0) return "";
  std::string path = QX_LIBEXEC_DIR "/" + program;
  // The array holds pointers into path and args, not copies, so both have to stay unchanged until
  // the child is started. Taking args by value gives this function strings of its own whose data()
  // is a writable char*, the type posix_spawn asks for.
  std::vector<char*> argv{path.data()};
  for (std::string& a : args) argv.push_back(a.data());
  // posix_spawn finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child, before the program starts: its standard output becomes the
  // pipe's write end, then it drops the read end, which is of no use to it. Standard error is not
  // redirected.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  // The loop ends when read returns 0, which happens once no process holds the write end open;
  // that is why this process closes its own copy before reading. When the program could not be
  // started, rc is not 0, nothing is read and the text stays empty.
  for (ssize_t n; rc == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, n);
  ::close(out[0]);
  // The child is collected after its output has been read to the end. Waiting first could hang: a
  // child whose report fills the pipe would stop writing until somebody reads. Its exit status is
  // not looked at.
  if (rc == 0) ::waitpid(pid, nullptr, 0);
  return text;
}

// The real counter's report stays readable beside the key box and above the table: every label
// with its figure in rows 3 to 9, columns 1 to 40.
TEST(CountText, EveryFigureReadableInTheFreeArea) {
  TempDrive drive;
  // The expected figures follow from these two lines: 54 + 14 = 68 characters without the line
  // ends, 10 + 4 = 14 words in 2 sentences, so 14 / 2 = 7.00 words a sentence, and 54 letters / 14
  // words = 3.86 letters a word.
  drive.write("in.txt",
              "In the beginning God created the heaven and the earth.\r\nAnd it was so.\r\n");
  qxtest::Harness h;
  h.runner.output = [&](const std::string&, platform::Screen& screen) {
    // Runs the real counter, so a change in its layout shows up here, while the test above uses
    // made-up lines to fix the positions.
    std::string report = kitOutput("numbra", {"/A", "b:in.txt"});
    qxtest::childWrite(screen, report);
  };
  fromMainMenu(h, "4", {"=b:in.txt"});
  ASSERT_EQ(landing(h), "key wait");
  const char* rows[] = {"Text counts of b:in.txt",
                        "  Characters:                 68",
                        "  Words:                      14",
                        "  Sentences:                   2",
                        "  Lines:                       2",
                        "  Avg. word length:         3.86 letters",
                        "  Avg. sentence length:     7.00 words"};
  for (int i = 0; i < 7; ++i) {
    std::string want = rows[i];
    // Each row is compared with its blanks up to column 40, so remains of an earlier screen beside
    // a figure fail too. The rows must not be longer than 40 characters, since 40 - want.size() is
    // unsigned and would wrap to a huge count; the word length row is exactly 40.
    EXPECT_EQ(h.text(3 + i, 1, 40), want + std::string(40 - want.size(), ' ')) << "row " << 3 + i;
  }
}

// The last entry is a piece of frame in other colours on row 12: the counter's box begins at row
// 13 and has to leave the row above it as it was.
TEST(CountText, PromptScreen) {
  qxtest::Harness h;
  fromMainMenu(h, "4", {});
  expectPlaced(h,
               {{13, 2, "╔", {5, 1, false}},
                {15, 5, "-- TEXT COUNTER --", {7, 1, false}},
                {16, 5, "Name of file to count: ", {7, 1, false}},
                {12, 2, "║", {0, 5, false}}},
               "count");
}

TEST(IndexFrequency, WarningAndChoiceScreens) {
  qxtest::Harness warning, choice;
  fromMainMenu(warning, "5", {});
  expectPlaced(warning,
               {{15, 17, "INDEXER and FREQUENCY COUNTER will not be", kRedOnWhite},
                {16, 17, "accurate on a file larger than 4200 words.", kRedOnWhite},
                {18, 17, "          Type <Esc> to return, ", kRedOnWhite},
                {19, 17, "        any other key to proceed.", kRedOnWhite}},
               "warning");
  // "x" is any key at the warning. "7" is neither of the two choices, yet it brings up the
  // filename prompt without a beep: the choice is not turned down before a name has been asked
  // for.
  fromMainMenu(choice, "5", {"x", "7"});
  expectPlaced(choice,
               {{14, 18, "Note: programs do not ignore upper/lower case", kRedOnWhite},
                {15, 25, "Type <Esc> to return or choose:", kRedOnWhite},
                {17, 25, "1. Word Index of file", kBlueOnWhite},
                {18, 25, "2. Word Frequency list of file", kBlueOnWhite},
                {19, 17, "Type <Esc> <cr> below to return to menu", kBlueOnWhite},
                {20, 17, "Filename to be indexed / counted: ", kBlueOnWhite}},
               "choice");
  EXPECT_EQ(warning.term.beeps + choice.term.beeps, 0);
}

// The result screen only for a result file written by this run: a drive not set, a tool that
// refuses, or a result left as it was keep the command's message in view, clear of the key box.
TEST(IndexAndGraph, NoResultScreenWithoutTheResultFile) {
  TempDrive drive;
  // Written without a line end. It is searched for as a whole, so a key box drawn over part of it
  // would fail the test.
  const std::string message = "Output file is also an input of this line, nothing done";
  // resultText is a phrase of the tool's result screen, which must not turn up. The two refused
  // cases differ: FREQ.TBL is already on the drive and stays untouched, so its mere presence must
  // not count as a result, while CHARFREQ.GRF is not written at all.
  struct Case {
    const char* name;
    std::string defaultDrive, choice;
    std::vector<std::string> items;
    std::string resultText;
  } cases[] = {
      {"index, drive A: not set", "A:", "5", {"k", "1", "=b:in.txt"}, "See Results"},
      {"frequency, tool refused", "B:", "5", {"k", "2", "=b:in.txt"}, "See Results"},
      {"graph, drive A: not set", "A:", "6", {"=b:in.txt"}, "will output to"},
      {"graph, tool refused", "", "6", {"=b:in.txt"}, "will output to"},
  };
  drive.write("FREQ.TBL", "old\r\n");  // left as it was by the refused line
  for (const Case& c : cases) {
    qxtest::Harness h;
    h.runner.output = [&](const std::string&, platform::Screen& screen) {
      qxtest::childWrite(screen, message);
    };
    h.s.st.defaultDrive = c.defaultDrive;
    fromMainMenu(h, c.choice, c.items);
    // Four start-up lines and the tool's own: the command did run, so a result screen that stays
    // away is not owed to the file check.
    ASSERT_EQ(h.runner.lines.size(), 5u) << c.name;
    std::string shown;
    // The rows are joined with nothing between them, so a text that runs over the end of a row
    // would still be found in one piece.
    for (int row = 1; row <= 25; ++row) shown += h.row(row);
    EXPECT_EQ(shown.find(c.resultText), std::string::npos) << c.name;
    EXPECT_NE(shown.find(message), std::string::npos) << c.name;  // whole, not under the box
    EXPECT_EQ(h.text(4, 46, 27), "Type any key to continue...") << c.name;
  }
}

TEST(IndexFrequency, WorkingAndResultScreens) {
  TempDrive drive;
  // The same run for the index and the frequency list, which differ in the banner, the side tab
  // and the name of the result.
  for (std::string key : {"1", "2"}) {
    qxtest::Harness h;
    h.runner.output = writesTheResult(drive);
    h.s.st.defaultDrive = "B:";
    fromMainMenu(h, "5", {"k", key, "=b:in.txt"});
    ASSERT_EQ(h.runner.lines.size(), 5u) << key;
    bool frequency = key == "2";
    EXPECT_EQ(foundText(h, 4, 15, 40, 18), "╔════════════════╗") << key;
    EXPECT_EQ(foundText(h, 4, 16, 40, 18), frequency ? "║  COUNTING TEXT ║" : "║  INDEXING TEXT ║");
    EXPECT_EQ(foundText(h, 4, 17, 40, 18), "╚════════════════╝") << key;
    // The side tab on the frequency list only.
    EXPECT_EQ(foundText(h, 4, 17, 1, 32) == shell::repeat("─", 31) + "┐", frequency) << key;
    // The line under the banner's last row, so that what the command writes starts below the
    // banner and leaves it whole.
    EXPECT_EQ(foundCursor(h, 4), (std::pair<int, int>{18, 1})) << key;
    expectPlaced(h,
                 {{16, 24, "See Results in", kBlueOnWhite},
                  {17, 26, frequency ? "B:FREQ.TBL" : "B:TEXT.NDX", kBlueOnWhite}},
                 key);
    EXPECT_EQ(landing(h), "key wait");
  }
}

TEST(GraphCharFrequency, BannerWhileCountingAndTheOutputName) {
  TempDrive tempDrive;
  // With no default drive the output name stands bare; with "B:" the drive is put in front of it,
  // on the result screen as on the command line.
  for (std::string drive : {"", "B:"}) {
    qxtest::Harness h;
    h.runner.output = writesTheResult(tempDrive);
    h.s.st.defaultDrive = drive;
    fromMainMenu(h, "6", {"=b:in.txt"});
    ASSERT_EQ(h.runner.lines.size(), 5u);
    EXPECT_EQ(foundText(h, 4, 16, 19, 15), shell::repeat("▀", 15));
    // 47 cells from column 19 reach column 65, the box's right edge: 32 for the banner text, 8 for
    // the name, 6 blanks and the edge itself. A name that pushed the edge away would fail here.
    EXPECT_EQ(foundText(h, 4, 17, 19, 47),
              "C O U N T I N G   characters in B:IN.TXT" + std::string(6, ' ') + "│");
    EXPECT_EQ(foundText(h, 4, 18, 19, 15), shell::repeat("▄", 15));
    EXPECT_EQ(foundCursor(h, 4), (std::pair<int, int>{20, 1}));
    expectPlaced(h,
                 {{14, 17, "Character Frequency Graph will output to", kBlueOnWhite},
                  {16, 17, "          " + drive + "CHARFREQ.GRF", kRedOnWhite}},
                 "graph " + drive);
  }
}

// The banner text ends at column 50, so the name would start at 51; its 33 characters would need
// column 83 and the whole name moves to column 1 of row 18. The bar is drawn after it at columns
// 19 to 33 and hides the last 15 characters, "CHAPTER-ONE.TXT", which leaves the 18 of
// "B:\COLLECTEDTEXTS\" in sight.
TEST(GraphCharFrequency, LongNameGoesToTheNextRowUnderTheBar) {
  TempDrive drive;
  std::filesystem::create_directory(drive.dir / "collectedtexts");
  drive.write("collectedtexts/chapter-one.txt", "text\r\n");
  qxtest::Harness h;
  fromMainMenu(h, "6", {"=b:\\collectedtexts\\chapter-one.txt"});
  ASSERT_EQ(h.runner.lines.size(), 5u);
  EXPECT_EQ(foundText(h, 4, 17, 19, 46), "C O U N T I N G   characters in " + std::string(14, ' '));
  EXPECT_EQ(foundText(h, 4, 18, 1, 34), "B:\\COLLECTEDTEXTS\\" + shell::repeat("▄", 15) + " ");
  // The bar covers the name on the screen alone; the command line carries it in full.
  EXPECT_EQ(toolLines(h),
            std::vector<std::string>{"KARTO B:\\COLLECTEDTEXTS\\CHAPTER-ONE.TXT >CHARFREQ.GRF"});
}

TEST(SearchString, ScreensAndClosingLines) {
  TempDrive drive;
  // prompts is left waiting at the third question, to see the questions with their answers; h
  // answers that one too and runs on to the closing lines.
  qxtest::Harness prompts, h;
  fromMainMenu(prompts, "8", {"=b:in.txt", "=b:res.txt"});
  expectPlaced(
      prompts,
      {{11, 2, "╔", kRedOnCyan},
       {12, 4,
        "    Please type all drives and paths as  d:\\path  or if drives alone  d:", kRedOnCyan},
       {14, 4, " d:\\path\\filename.ext of file to search: b:in.txt", kRedOnCyan},
       {15, 3, " d:\\path\\filename.ext of file for search results: b:res.txt", kRedOnCyan},
       {17, 4, " Using caps. where appropriate, type the character string you wish to find.",
        kRedOnCyan},
       {18, 4, shell::repeat("═", 72), kRedOnCyan},
       {19, 4, "     Type here and Enter: ", kRedOnCyan},
       {20, 1, " ║" + std::string(38, ' '), {7, 7, false}}},
      "prompts");
  h.runner.output = [&](const std::string& line, platform::Screen& screen) {
    // The results file has to come into being during the search, or the tool would not go on to
    // the "type" line whose display is written next.
    writesTheResult(drive)(line, screen);
    if (line.rfind("type", 0) == 0) qxtest::childWrite(screen, "[1]line\n");
  };
  fromMainMenu(h, "8", {"=b:in.txt", "=b:res.txt", "=line"});
  expectPlaced(h,
               {{1, 1, "[1]line", kRedOnCyan},
                {23, 1, "   " + shell::repeat("═", 76), kRedOnCyan},
                {24, 1, "    Search results on file as: B:RES.TXT  Use View Utility to see results",
                 kRedOnCyan}},
               "closing");
  EXPECT_EQ(landing(h), "key wait");
}

// Results that reach row 23 or further move up so that the closing lines cover none of them:
// the last result stands on row 22.
TEST(SearchString, TheLastResultsStayAboveTheClosingLines) {
  struct Case {
    int lastRow, cursorCol;  // where the display left its last line and the cursor
  } cases[] = {{22, 1}, {23, 1}, {24, 1}, {25, 9}};
  for (const Case& c : cases) {
    TempDrive drive;
    qxtest::Harness h;
    h.runner.output = [&](const std::string& line, platform::Screen& screen) {
      writesTheResult(drive)(line, screen);
      if (line.rfind("type", 0) != 0) return;
      // Each line is placed by setting the cursor and is written without a line end, so that row
      // 25 can be filled without the screen scrolling by itself.
      for (int row = 1; row <= c.lastRow; ++row) {
        screen.cursorRow = row;
        screen.cursorCol = 1;
        qxtest::childWrite(screen, "[" + std::to_string(row) + "]line");
      }
      // A column above 1 means that the display ended without a line end and the cursor stayed
      // behind the text: "[25]line" is 8 characters, hence column 9 of row 25. Otherwise it went
      // to column 1 of the next row, so for a last row of 24 it stands on row 25.
      screen.cursorRow = c.cursorCol > 1 ? c.lastRow : c.lastRow + 1;
      screen.cursorCol = c.cursorCol;
    };
    fromMainMenu(h, "8", {"=b:in.txt", "=b:res.txt", "=line"});
    const std::string last = "[" + std::to_string(c.lastRow) + "]line";
    // The last line is expected on row 22 in each case: a last row of 22 does not move, 25 moves
    // up by three. The line before it must be on row 21, which shows that the results moved
    // together.
    EXPECT_EQ(h.text(22, 1, static_cast<int>(last.size())), last) << c.lastRow;
    EXPECT_EQ(h.text(21, 1, 3), "[" + std::to_string(c.lastRow - 1).substr(0, 2)) << c.lastRow;
    EXPECT_EQ(h.text(23, 1, 79), "   " + shell::repeat("═", 76)) << c.lastRow;
    EXPECT_EQ(h.text(24, 5, 26), "Search results on file as:") << c.lastRow;
    // Moving the text up brings in new rows at the bottom; they must have the screen's background
    // as well.
    EXPECT_EQ(h.cell(25, 1).bg, h.s.pal().CYAN) << c.lastRow;
  }
}

// A results name of 17 characters puts the last piece on row 25, and the line end after it
// scrolls the screen up one row.
// A search that writes no results keeps its message in view and names no results file.
TEST(SearchString, NoResultsFileNoResultLine) {
  TempDrive drive;
  qxtest::Harness h;
  // Writes to the screen and makes no file, as a search that fails on its arguments would, so
  // there is nothing for the tool to display or to name.
  h.runner.output = [](const std::string&, platform::Screen& screen) {
    qxtest::childWrite(screen, "Invalid parameter\n");
  };
  fromMainMenu(h, "8", {"=b:in.txt", "=b:res.txt", "=x"});
  EXPECT_EQ(toolLines(h).size(), 1u);  // no TYPE of a file that is not there
  EXPECT_EQ(h.text(1, 1, 17), "Invalid parameter");
  std::string shown;
  for (int row = 1; row <= 25; ++row) shown += h.row(row);
  EXPECT_EQ(shown.find("on file as"), std::string::npos);
  EXPECT_EQ(landing(h), "key wait");
}

TEST(SearchString, LongResultsNameScrollsTheClosingLines) {
  TempDrive drive;
  qxtest::Harness h;
  h.runner.output = writesTheResult(drive);
  fromMainMenu(h, "8", {"=b:in.txt", "=b:longresults.txt", "=x"});
  EXPECT_EQ(h.text(22, 1, 79), "   " + shell::repeat("═", 76));
  EXPECT_EQ(h.text(23, 1, 49), "    Search results on file as: B:LONGRESULTS.TXT ");
  EXPECT_EQ(h.text(24, 1, 34), "  Use View Utility to see results ");
  EXPECT_EQ(h.text(25, 1, 5), "     ");
}

TEST(MakeConcordance, ExplanationAndAdviceScreens) {
  qxtest::Harness question, advice;
  fromMainMenu(question, "7", {});
  expectPlaced(
      question,
      {{12, 5, " --- Mini-Concordance ---", kBlueOnCyan},
       {13, 5, "Concordance generation requires 2 files:  the text file to be", kBlueOnCyan},
       {16, 5, "no longer than 128 lines.  If you have  not prepared this list, consult",
        kBlueOnCyan},
       {17, 5, "QUARLEX HELP or the QUARLEX manual to see how the list is prepared.", kBlueOnCyan},
       {18, 15, "Have you prepared such a file? (Y/N)", kRedOnCyan}},
      "question");
  // Esc at the question leads to the advice, as "n" does. Row 14 is checked for 70 blanks because
  // the explanation had text in that part of the screen.
  fromMainMenu(advice, "7", {"\x1b"});
  expectPlaced(
      advice,
      {{12, 5, "Return to Main Menu an select Option #2 (File Management / Conversion)",
        kRedOnCyan},
       {13, 5, "to prepare your key word list for the Mini-Concordance maker.", kRedOnCyan},
       {14, 5, std::string(70, ' '), kRedOnCyan}},
      "advice");
  EXPECT_EQ(advice.text(4, 46, 27), "Type any key to continue...");
}

TEST(MakeConcordance, FileNameScreen) {
  qxtest::Harness h;
  // The empty second answer takes the default list, whose name is then shown at column 56, right
  // behind the prompt: that is 51 characters long and starts at column 5.
  fromMainMenu(h, "7", {"y", "=text.txt", "="});
  expectPlaced(
      h,
      {{12, 5, " --- Mini-Concordance ---", kBlueOnCyan},
       {13, 5, shell::kPathHint, kRedOnCyan},
       {15, 5, " d:\\path\\filename.ext of the file to be concorded <cr>: text.txt", kRedOnCyan},
       {16, 5, " d:\\path\\filename.ext of concordance search list ", kRedOnCyan},
       {17, 5, " [ for default search list (KWIC.TBL), type <cr> ]:", kRedOnCyan},
       {17, 56, "KWIC.TBL", kBlueOnCyan},
       {18, 5, " NOTE: Disk to receive the concordance must have enough free space.", kRedOnCyan},
       {19, 5, "        Concordance files can become quite large.", kRedOnCyan},
       {21, 5, "d:\\path\\filename.ext of output file <cr>: ", kRedOnCyan}},
      "file names");
  // A list typed from column 57 is shown again from column 56, its last letter not doubled.
  qxtest::Harness typed;
  fromMainMenu(typed, "7", {"y", "=text.txt", "=b:list.txt"});
  // Typed at columns 57 to 66 and shown again at 56 to 65, the name would leave its old last "t"
  // at column 66. The blank at the end of the expected text checks that this cell was wiped.
  expectPlaced(typed, {{17, 56, "b:list.txt ", kBlueOnCyan}}, "typed list");
}

TEST(MakeConcordance, GeneratingAndGeneratedScreens) {
  TempDrive drive;
  drive.write("KWIC.TBL", "line\r\n");
  // 38 characters. The text before the name ends at column 44, so the name would run from 45 to 82
  // and is put on the next row instead; "B:OUT.CNC" ends at column 53 and stays on the line.
  const std::string longName = "B:AVERYVERYVERYLONGCONCORDANCENAME.CNC";
  for (std::string output : {std::string("B:OUT.CNC"), longName}) {
    qxtest::Harness h;
    h.runner.output = [&](const std::string&, platform::Screen&) {
      // Appends, as the ">>" of the command line does, so what the file already holds is kept and
      // the new line makes it grow. substr(2) drops "B:", since the drive is a directory here.
      std::ofstream(drive.dir / output.substr(2), std::ios::app) << "  1  IN  line\r\n";
    };
    fromMainMenu(h, "7", {"y", "=b:in.txt", "=", "=" + output});
    ASSERT_EQ(h.runner.lines.size(), 5u);
    EXPECT_EQ(foundText(h, 4, 12, 31, 22), "GENERATING CONCORDANCE");
    EXPECT_EQ(foundCursor(h, 4), (std::pair<int, int>{13, 1}));
    expectPlaced(h, {{12, 31, "CONCORDANCE GENERATED", kBlueOnWhite}}, output);
    if (output == longName) {
      EXPECT_EQ(h.text(14, 29, 17), "and on file as:  ");
      EXPECT_EQ(h.text(15, 1, 38), longName);
    } else {
      EXPECT_EQ(h.text(14, 29, 25), "and on file as: B:OUT.CNC");
    }
  }
}

// When the tools add nothing after the header, their message stays in view under a line of
// ours, and nothing claims the concordance was made.
TEST(MakeConcordance, NothingAddedKeepsTheToolsMessage) {
  TempDrive drive;
  // The list is on the drive, so the tool gets as far as running its command; the message about it
  // comes from the callback below.
  drive.write("KWIC.TBL", "line\r\n");
  qxtest::Harness h;
  h.runner.output = [](const std::string&, platform::Screen& screen) {
    qxtest::childWrite(screen, "filtra: KWIC.TBL: file not found\n");
  };
  fromMainMenu(h, "7", {"y", "=b:in.txt", "=", "=b:out.cnc"});
  std::string shown;
  for (int row = 1; row <= 25; ++row) shown += h.row(row);
  EXPECT_EQ(shown.find("GENERATED"), std::string::npos);
  EXPECT_EQ(shown.find("on file as"), std::string::npos);
  // The tool's own line stands on row 12 and the command's message on row 13, where the command
  // found the cursor, so neither covers the other.
  EXPECT_EQ(h.text(12, 1, 54), "No concordance lines were made; B:OUT.CNC is as it was");
  EXPECT_EQ(h.text(13, 1, 32), "filtra: KWIC.TBL: file not found");
  EXPECT_EQ(landing(h), "key wait");
}

TEST(PrinterMenu, MenuAndLayoutScreens) {
  qxtest::Harness menu;
  fromMainMenu(menu, "9", {});
  expectPlaced(menu,
               {{11, 2, "╔", kRedOnCyan},
                {12, 5, " --- PRINTER OPTIONS ---", kBlueOnCyan},
                {14, 5, "1. Print named file with an extra left margin of 8 spaces.", kBlueOnCyan},
                {15, 5, "2. Print named file with lines numbered.", kBlueOnCyan},
                {16, 5, "3. Print named file in pages with filename and page number in header.",
                 kBlueOnCyan},
                {17, 5, "4. Print named file in pages with line numbers.", kBlueOnCyan},
                {18, 5, "5. Return to Main Menu.", kBlueOnCyan},
                {20, 5, "  Select Option by number  ", kBlinkRedOnWhite},
                {10, 2, "└", {11, 0, false}}},
               "menu");
  // In the order of the menu's choices, choice 1 at index 0. The questions are not worded alike:
  // the first has its question mark before the bracket, the others after it.
  const std::pair<std::string, std::string> layouts[] = {
      {" --- ADD LEFT MARGIN ---", "      Printer On? (Y / N) "},
      {" --- NUMBER LINES  ---", "      Printer On (Y / N)?"},
      {" --- PAGE FILE  ---", "      Printer On (Y / N)?"},
      {" ---NUMBER & PAGE FILE  ---", "      Printer On (Y / N)?"},
  };
  for (int choice = 1; choice <= 4; ++choice) {
    qxtest::Harness h;
    fromMainMenu(h, "9", {std::to_string(choice)});
    const auto& [title, question] = layouts[choice - 1];
    expectPlaced(h, {{14, 5, title, kBlueOnCyan}, {17, 5, question, kBlueOnCyan}}, title);
    // Row 18 held the menu's fifth choice; it must be gone once a layout has been chosen.
    EXPECT_EQ(h.text(18, 5, 30), std::string(30, ' '));
  }
}

// What a print leaves below the box (here the note that the job went to a file) stays with the
// box until a key, inside the frame, whose edges stay; the key box is clear of both, and the
// menu follows with nothing of the note left beside its frame. Both colour sets.
TEST(PrinterMenu, TheMessageStaysInsideTheFrameUntilAKey) {
  const std::string kept[] = {"No printer is set up: set QUARLEX_PRINTER to a command that prints",
                              "its standard input (for example: lp)",
                              "The printed text is kept in this file:",
                              "/home/u/.local/share/quarlex/printed/2026-03-27_14-05-00.txt"};
  for (const char* monitor : {"y", "n"}) {
    qxtest::Harness h, after;
    // Both runs get the same note. One stops at the key wait to look at the box, the other is
    // given one more key to see what the menu looks like afterwards.
    for (qxtest::Harness* run : {&h, &after})
      run->runner.output = [&](const std::string& line, platform::Screen& screen) {
        if (line.rfind("FOLIOX", 0) != 0) return;
        for (const std::string& k : kept) qxtest::childWrite(screen, k + "\n");
      };
    // Queued ahead of the tool's keys, so it answers the start-up's question that settles the
    // colour set.
    h.term.keys({monitor});
    after.term.keys({monitor});
    fromMainMenu(h, "9", {"1", "y", "=b:in.txt"});
    // The four lines of the note take rows 18 to 21. The command writes from column 1, yet each
    // line is expected from column 3, between the frame's edges at columns 2 and 79, so the note
    // has to be moved inside after the command returns.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(h.text(18 + i, 1, 2), " ║") << monitor << " " << i;
      EXPECT_EQ(h.text(18 + i, 3, static_cast<int>(kept[i].size())), kept[i]) << monitor << i;
      EXPECT_EQ(h.text(18 + i, 79, 2), "║ ") << monitor << " " << i;
      EXPECT_EQ(h.cell(18 + i, 2).fg, h.s.pal().RED_FG) << monitor;
      EXPECT_EQ(h.cell(18 + i, 1).bg, h.s.pal().WHITE_BG & 7) << monitor;
    }
    EXPECT_EQ(h.text(17, 27, 10), " PRINTING ");
    EXPECT_EQ(h.text(4, 46, 27), "Type any key to continue...");
    fromMainMenu(after, "9", {"1", "y", "=b:in.txt", "k"});
    EXPECT_EQ(after.text(12, 5, 24), " --- PRINTER OPTIONS ---");
    // Column 1 lies outside the frame, where the menu itself draws nothing; a letter found there
    // would be left over from the note.
    for (int row = 11; row <= 22; ++row) EXPECT_EQ(after.text(row, 1, 1), " ") << row;
  }
}

TEST(PrinterMenu, PrintingBoxWhileTheFormatterRuns) {
  // The name's place is column 43 of row 17, so 39 characters would reach column 81, one too many,
  // and the name goes to column 1 of row 18. The cursor then waits on row 19 instead of 18, clear
  // of the name.
  const std::string longName = "B:\\AVERYVERYLONGDIRECTORYNAMES\\FILE.TXT";  // 39 characters
  for (std::string name : {std::string("B:IN.TXT"), longName}) {
    qxtest::Harness h;
    std::string typed = name;
    // Typed in small letters, so the capitals on the screen and on the command line must come from
    // the tool. The cast is needed because tolower is undefined for a negative char.
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fromMainMenu(h, "9", {"3", "y", "=" + typed});
    ASSERT_EQ(h.runner.lines.size(), 5u);
    EXPECT_EQ(foundText(h, 4, 14, 15, 1), "┌");
    EXPECT_EQ(foundText(h, 4, 17, 27, 10), " PRINTING ");
    if (name == longName) {
      EXPECT_EQ(foundText(h, 4, 18, 1, 39), longName);
      EXPECT_EQ(foundCursor(h, 4), (std::pair<int, int>{19, 1}));
    } else {
      EXPECT_EQ(foundText(h, 4, 17, 43, 8), name);
      EXPECT_EQ(foundCursor(h, 4), (std::pair<int, int>{18, 1}));
    }
    EXPECT_EQ(toolLines(h), std::vector<std::string>{"FOLIOX /P " + name + " >PRN:"});
  }
}

// A file that matches nothing: the one-line text at row 16, column 5, then the key wait, and
// no command.
TEST(ToolFileCheck, NotFoundTextOfEachTool) {
  TempDrive drive;
  // "other choice" gives a key that is neither 1 nor 2 and still expects the not-found text: the
  // name is checked before the choice is acted on.
  struct Case {
    const char* name;
    std::string choice;
    std::vector<std::string> items;
  } cases[] = {
      {"count", "4", {"=b:nothing-here.txt"}},
      {"index", "5", {"k", "1", "=b:nothing-here.txt"}},
      {"other choice", "5", {"k", "x", "=b:nothing-here.txt"}},
      {"graph", "6", {"=b:nothing-here.txt"}},
      {"search", "8", {"=b:nothing-here.txt"}},
  };
  for (const Case& c : cases) {
    qxtest::Harness h;
    fromMainMenu(h, c.choice, c.items);
    expectPlaced(h, {{16, 5, "File not found -- Check Directory", {7, 1, false}}}, c.name);
    EXPECT_EQ(landing(h), "key wait") << c.name;
    EXPECT_TRUE(toolLines(h).empty()) << c.name;
    EXPECT_EQ(h.term.beeps, 0) << c.name;
  }
  // The counter's answer stays visible past column 37, over an uncleared screen.
  qxtest::Harness h;
  // The prompt ends at column 27, so the 18 characters of the answer stand at columns 28 to 45.
  // The not-found text covers columns 5 to 37 of the same row, that is the answer's first 10
  // characters, and "here.txt" remains from column 38.
  fromMainMenu(h, "4", {"=b:nothing-here.txt"});
  EXPECT_EQ(h.text(16, 38, 8), "here.txt");
  EXPECT_EQ(h.text(15, 5, 18), "-- TEXT COUNTER --");
  EXPECT_EQ(h.text(4, 46, 27), "Type any key to continue...");
}

TEST(ToolFileCheck, OtherFailuresShowNoMessage) {
  TempDrive drive;
  qxtest::Harness h;
  // Here the folder itself does not exist, which is another failure than a name that matches
  // nothing. The not-found text would cover columns 5 to 37 of row 16; the prompt still readable
  // at columns 17 to 37 shows that it was not written.
  fromMainMenu(h, "6", {"=b:nodir\\in.txt"});
  EXPECT_EQ(h.text(16, 17, 21), "Enter filename.ext of");
  EXPECT_EQ(landing(h), "key wait");
  EXPECT_TRUE(toolLines(h).empty());
}

}  // namespace
