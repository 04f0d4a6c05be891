// The command line each main-menu tool builds from typical and edge answers, where the session
// stands afterwards, and the beeps on the way.
#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "analysis/session.h"
#include "platform/keys.h"

namespace {

using analysistest::fromMainMenu;
using analysistest::landing;
using analysistest::TempDrive;
using analysistest::toolLines;
namespace keys = platform::keys;

struct LineCase {
  const char* name;
  std::string defaultDrive;
  std::string choice;              // the main-menu key
  std::vector<std::string> items;  // "=text" an answer and Enter, else one key
  std::vector<std::string> lines;
  std::string landing;
};

const LineCase kCases[] = {
    // View and page: no file check, the name goes as typed.
    {"view", "", "3", {"1", "=read.me"}, {"TYPE read.me"}, "key wait"},
    {"view by 0", "", "3", {"0", "=a"}, {"TYPE a"}, "key wait"},
    {"view by a letter", "", "3", {"x", "=a"}, {"TYPE a"}, "key wait"},
    {"view by Enter", "", "3", {"\r", "=a"}, {"TYPE a"}, "key wait"},
    {"view by an arrow", "", "3", {keys::up(), "=a"}, {"TYPE a"}, "key wait"},
    {"view, 3 and 9 ignored", "", "3", {"3", "9", "1", "=a"}, {"TYPE a"}, "key wait"},
    {"view, empty answer", "", "3", {"1", "="}, {}, "main menu"},
    {"view menu, Esc", "", "3", {"\x1b"}, {}, "main menu"},
    {"pager", "", "3", {"2", "=read.me"}, {"browz read.me"}, "key wait"},
    {"pager, empty answer", "", "3", {"2", "="}, {}, "main menu"},
    // Counting: the answer as typed, after the file check.
    {"count, lower case", "", "4", {"=b:in.txt"}, {"NUMBRA /A b:in.txt"}, "key wait"},
    {"count, wildcard", "", "4", {"=b:*.TXT"}, {"NUMBRA /A b:*.TXT"}, "key wait"},
    {"count, cut at a comma", "", "4", {"=b:in.txt,more"}, {"NUMBRA /A b:in.txt"}, "key wait"},
    {"count, empty answer", "", "4", {"="}, {}, "main menu"},
    // Index and frequency, on the default drive.
    {"index, no default drive",
     "",
     "5",
     {"k", "1", "=b:in.txt"},
     {"RANKIX /I b:in.txt >TEXT.NDX"},
     "key wait"},
    {"index, A:",
     "A:",
     "5",
     {"k", "1", "=b:in.txt"},
     {"RANKIX /I b:in.txt >A:TEXT.NDX"},
     "key wait"},
    {"frequency, no default drive",
     "",
     "5",
     {keys::down(), "2", "=b:in.txt"},
     {"RANKIX /F b:in.txt | ORDNA /R >FREQ.TBL"},
     "key wait"},
    {"frequency, A:",
     "A:",
     "5",
     {"k", "2", "=b:A.TXT"},
     {"RANKIX /F b:A.TXT | ORDNA /R >A:FREQ.TBL"},
     "key wait"},
    {"index, Esc at the warning", "", "5", {"\x1b"}, {}, "main menu"},
    {"index, Esc at the choice", "", "5", {"k", "\x1b"}, {}, "main menu"},
    {"index, empty answer", "", "5", {"k", "1", "="}, {}, "main menu"},
    {"index, other choice starts again",
     "",
     "5",
     {"k", "3", "=b:in.txt", "k", "1", "=b:in.txt"},
     {"RANKIX /I b:in.txt >TEXT.NDX"},
     "key wait"},
    // Character frequency: checked as typed, passed in capitals.
    {"graph, no default drive",
     "",
     "6",
     {"=b:in.txt"},
     {"KARTO B:IN.TXT >CHARFREQ.GRF"},
     "key wait"},
    {"graph, A:", "A:", "6", {"=b:in.txt"}, {"KARTO B:IN.TXT >A:CHARFREQ.GRF"}, "key wait"},
    {"graph, empty answer", "", "6", {"="}, {}, "main menu"},
    // Search: the text as typed, the string in its case, the results name in capitals.
    {"search",
     "",
     "8",
     {"=b:in.txt", "=b:res.txt", "=Love"},
     {"find /n \"Love\" b:in.txt > B:RES.TXT", "type B:RES.TXT"},
     "key wait"},
    {"search, empty string",
     "",
     "8",
     {"=b:in.txt", "=res", "="},
     {"find /n \"\" b:in.txt > RES", "type RES"},
     "key wait"},
    {"search, quoted string with a comma",
     "",
     "8",
     {"=b:in.txt", "=res", "=\"a, b\""},
     {"find /n \"a, b\" b:in.txt > RES", "type RES"},
     "key wait"},
    {"search, empty text name", "", "8", {"="}, {}, "main menu"},
    {"search, empty results name", "", "8", {"=b:in.txt", "="}, {}, "main menu"},
    // Concordance: text and output in capitals, the list as typed or KWIC.TBL; both there
    // before anything is written.
    {"concordance, default list",
     "B:",
     "7",
     {"y", "=b:in.txt", "=", "=b:out.cnc"},
     {"FILTRA/A/E/W/K/L1/O B:KWIC.TBL| SORT < B:IN.TXT >> B:OUT.CNC"},
     "key wait"},
    {"concordance, typed list",
     "",
     "7",
     {"Y", "=b:in.txt", "=b:Words.lst", "=b:out.cnc"},
     {"FILTRA/A/E/W/K/L1/O b:Words.lst| SORT < B:IN.TXT >> B:OUT.CNC"},
     "key wait"},
    {"concordance, empty text name", "", "7", {"y", "=", "=", "=b:out.cnc"}, {}, "key wait"},
    {"concordance, no list prepared", "", "7", {"n"}, {}, "key wait"},
    {"concordance, Esc at the question", "", "7", {"\x1b", "k"}, {}, "main menu"},
    // Printing: the name in capitals, never checked.
    {"print with margin",
     "",
     "9",
     {"1", "y", "=b:in.txt"},
     {"FOLIOX /M B:IN.TXT >PRN:"},
     "key wait"},
    {"print numbered", "", "9", {"2", "Y", "=in.txt"}, {"FOLIOX /N IN.TXT >PRN:"}, "key wait"},
    {"print paged", "", "9", {"3", "y", "=in.txt"}, {"FOLIOX /P IN.TXT >PRN:"}, "key wait"},
    {"print numbered pages, empty name",
     "",
     "9",
     {"4", "y", "="},
     {"FOLIOX /N/P  >PRN:"},
     "key wait"},
    {"print, printer not on", "", "9", {"1", "n", "2", "N", "3", "\x1b", "4", "x"}, {}, "other"},
    {"print twice, then back",
     "",
     "9",
     {"1", "y", "=a", "k", "2", "y", "=b", "k", "5"},
     {"FOLIOX /M A >PRN:", "FOLIOX /N B >PRN:"},
     "main menu"},
};

TEST(AnalysisCommandLines, FromTheAnswers) {
  TempDrive drive;
  drive.write("KWIC.TBL", "line\r\n");
  drive.write("Words.lst", "line\r\n");
  for (const LineCase& c : kCases) {
    qxtest::Harness h;
    h.runner.output = analysistest::writesTheResult(drive);
    h.s.st.defaultDrive = c.defaultDrive;
    fromMainMenu(h, c.choice, c.items);
    EXPECT_EQ(toolLines(h), c.lines) << c.name;
    EXPECT_EQ(landing(h), c.landing) << c.name;
    EXPECT_EQ(h.term.beeps, 0) << c.name;
  }
}

// An answer holding a blank reaches the command line in double quotes, typed with them or not,
// so the tool gets one name.
TEST(AnalysisCommandLines, AnswersWithBlanksAreQuoted) {
  TempDrive drive;
  drive.write("with space.txt", "text\r\n");
  drive.write("my list.tbl", "text\r\n");
  const LineCase cases[] = {
      {"count", "", "4", {"=b:with space.txt"}, {"NUMBRA /A \"b:with space.txt\""}, ""},
      {"index",
       "B:",
       "5",
       {"k", "1", "=\"b:with space.txt\""},
       {"RANKIX /I \"b:with space.txt\" >B:TEXT.NDX"},
       ""},
      {"graph", "", "6", {"=b:with space.txt"}, {"KARTO \"B:WITH SPACE.TXT\" >CHARFREQ.GRF"}, ""},
      {"concordance",
       "",
       "7",
       {"y", "=b:with space.txt", "=b:my list.tbl", "=b:my out.cnc"},
       {"FILTRA/A/E/W/K/L1/O \"b:my list.tbl\"| SORT < \"B:WITH SPACE.TXT\" >> \"B:MY OUT.CNC\""},
       ""},
      {"search",
       "",
       "8",
       {"=b:with space.txt", "=b:my res.txt", "=word"},
       {"find /n \"word\" b:WITH~X2R.TXT > \"B:MY RES.TXT\"", "type \"B:MY RES.TXT\""},
       ""},
      {"print",
       "",
       "9",
       {"1", "y", "=b:with space.txt"},
       {"FOLIOX /M \"B:WITH SPACE.TXT\" >PRN:"},
       ""},
  };
  for (const LineCase& c : cases) {
    qxtest::Harness h;
    h.runner.output = analysistest::writesTheResult(drive);
    h.s.st.defaultDrive = c.defaultDrive;
    fromMainMenu(h, c.choice, c.items);
    EXPECT_EQ(toolLines(h), c.lines) << c.name;
  }
}

// A key wait gives way to the main menu, drawn afresh.
TEST(AnalysisCommandLines, KeyWaitsEndInTheMainMenu) {
  TempDrive drive;
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"3", {"1", "=a", "k"}},
      {"3", {"2", "=a", "k"}},
      {"4", {"=b:in.txt", "k"}},
      {"5", {"k", "1", "=b:in.txt", "k"}},
      {"6", {"=b:in.txt", "k"}},
      {"8", {"=b:in.txt", "=r", "=s", "k"}},
      {"7", {"y", "=a", "=", "=b:o", "k"}},
      {"7", {"n", "k"}},
  };
  for (const auto& [choice, items] : cases) {
    qxtest::Harness h;
    fromMainMenu(h, choice, items);
    EXPECT_EQ(landing(h), "main menu") << choice << " " << items.size();
  }
}

TEST(PrinterMenu, KeysOutsideTheChoicesBeepOnce) {
  qxtest::Harness quiet, pressed;
  fromMainMenu(quiet, "9", {});
  fromMainMenu(pressed, "9", {"0", "6", "9", "a", keys::up(), "\r"});
  EXPECT_EQ(pressed.term.beeps, 6);
  EXPECT_TRUE(toolLines(pressed).empty());
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(pressed.row(r), quiet.row(r)) << "row " << r;
}

// Choice 5, and Esc as in every other menu, leave for the main menu drawn over the screen.
TEST(PrinterMenu, ChoiceFiveAndEscRedrawTheMainMenuOverTheScreen) {
  for (const std::string key : {"5", "\x1b"}) {
    qxtest::Harness h;
    h.term.keys({key});
    EXPECT_EQ(h.runOperation([&] { analysis::PrinterMenu(h.s); }), "refreshMainMenu") << key;
    EXPECT_EQ(h.term.beeps, 0) << key;
  }
}

}  // namespace

namespace {

// The main menu's function keys stay armed on the tools' screens: F10 there abandons the tool
// for the quit question, and nothing is run. Pressed while a line is typed, it acts when Enter
// ends the line.
TEST(AnalysisFunctionKeys, F10AbandonsTheToolScreen) {
  TempDrive drive;
  const std::string f10 = keys::F(10);
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"3", {f10}},
      {"3", {"1", f10, "=a.txt"}},
      {"5", {f10}},
      {"5", {"k", f10}},
      {"9", {f10}},
      {"9", {"1", f10}},
      {"7", {f10}},
      {"4", {"=b:nothing", f10}},
      {"6", {f10, "=b:in.txt"}},
      {"8", {"=b:nothing", f10}},
  };
  for (const auto& [choice, items] : cases) {
    qxtest::Harness h;
    fromMainMenu(h, choice, items);
    EXPECT_EQ(h.text(16, 22, 33), "Do you really wish to quit? (Y/N)") << choice << items.size();
    EXPECT_TRUE(toolLines(h).empty()) << choice << items.size();
  }
}

}  // namespace
