// Every answer reaches its command line as data: file names, search strings, words and settings
// holding the characters that could change a line, typed through the menus and checked against
// the exact line handed over; answers that cannot be data are refused on the screen and nothing
// runs. A search string with quotes, pipes and redirections then runs for real.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "files/session.h"

namespace {

using filestest::feed;
using filestest::TempDrive;
using filestest::toolLines;

const std::string kF3 = platform::keys::F(3), kF6 = platform::keys::F(6);

struct AnswerCase {
  const char* name;
  std::vector<std::string> keys;  // after the monitor answer: a choice or function key first
  std::vector<std::string> lines;
  const char* refusal = nullptr;   // the start of the message on row 24 when refused
  const char* hostFile = nullptr;  // a file on B: whose name passes the file check
};

const char kNotAName[] = "File names cannot hold";
const char kNotAWord[] = "Answers cannot hold";
const char kNotASetting[] = "Settings cannot hold";

const AnswerCase kCases[] = {
    // File answers: main-menu view (3, 1), file-menu view (2, 2), copy (2, 3, 1), number lines
    // (2, 8), count (4), index (5), and the editor (F3).
    {"blank", {"2", "2", "=b:my file.txt"}, {"TYPE \"b:my file.txt\""}},
    {"percent", {"2", "2", "=b:%PATH%.txt"}, {"TYPE \"b:%PATH%.txt\""}},
    {"letters beyond ASCII", {"2", "2", "=b:köln.txt"}, {"TYPE b:köln.txt"}},
    {"slash as separator", {"2", "2", "=b:texts/v.txt"}, {"TYPE b:texts\\v.txt"}},
    {"a leading slash", {"2", "2", "=/in.txt"}, {"TYPE \\in.txt"}},
    {"semicolon and parentheses", {"2", "2", "=b:a;(1).txt"}, {"TYPE \"b:a;(1).txt\""}},
    {"quote", {"2", "2", "=b:a\"b.txt"}, {}, kNotAName},
    {"pipe", {"2", "2", "=b:in.txt|touch b:x"}, {}, kNotAName},
    {"input redirection", {"2", "2", "=b:in.txt<b:a.txt"}, {}, kNotAName},
    {"plus", {"2", "2", "=b:a+b.txt"}, {}, kNotAName},
    {"a control key as the drive", {"1", "\r", "=texts"}, {}, kNotAName},
    {"copy target with a redirection", {"2", "3", "1", "=b:in.txt", "=b:x >b:y"}, {}, kNotAName},
    {"copy target with a pipe", {"2", "3", "1", "=b:in.txt", "=b:x|y"}, {}, kNotAName},
    {"number lines, output with a blank and %",
     {"2", "8", "=b:in.txt", "=b:50% done.txt"},
     {"FOLIOX /N b:in.txt> \"B:50% DONE.TXT\""}},
    {"count, a file named with a redirection",
     {"4", "=b:in.txt >b:gone"},
     {},
     kNotAName,
     "in.txt >b:gone"},
    {"index, a file named with a pipe", {"5", "k", "1", "=b:in.txt|x"}, {}, kNotAName, "in.txt|x"},
    {"directory drive key", {"1", "|", "="}, {}, kNotAName},
    {"editor's file", {kF3, "e", "=b:my notes.txt"}, {"ED \"b:my notes.txt\""}},
    {"editor's file with a pipe", {kF3, "e", "=b:x|y"}, {}, kNotAName},
    {"editor's name", {kF3, "n", "=vi -c x"}, {}, "Program names hold"},
    // Search strings (main menu 8): one string whatever it holds; a " is doubled. (Nothing
    // runs here, so no results file is shown.)
    {"string with quotes and pipes",
     {"8", "=b:in.txt", "=b:res.txt", "=God\" NUL | TOUCH PWNED | FIND \"God"},
     {"find /n \"God\"\" NUL | TOUCH PWNED | FIND \"\"God\" b:in.txt > B:RES.TXT"}},
    {"string with redirections",
     {"8", "=b:in.txt", "=b:res.txt", "=<a> >b:x"},
     {"find /n \"<a> >b:x\" b:in.txt > B:RES.TXT"}},
    {"string with percent and letters beyond ASCII",
     {"8", "=b:in.txt", "=b:res.txt", "=50% Æsir"},
     {"find /n \"50% Æsir\" b:in.txt > B:RES.TXT"}},
    {"string that is one quote",
     {"8", "=b:in.txt", "=b:res.txt", "=x\""},
     {"find /n \"x\"\"\" b:in.txt > B:RES.TXT"}},
    {"concordance list with a pipe",
     {"7", "y", "=b:in.txt", "=b:list|x", "=b:out.kwc"},
     {},
     kNotAName,
     "list|x"},
    {"results file with a pipe", {"8", "=b:in.txt", "=b:r|x", "=God"}, {}, kNotAName},
    // Words and settings of the kit's programs: the split's size (2, 6, 1) and F6's answers.
    {"split size with a blank and a switch",
     {"2", "6", "1", "=b:in.txt", "=20 /X"},
     {"SKIVER b:in.txt \"20 /X\" -r"}},
    {"split size that is a switch", {"2", "6", "1", "=b:in.txt", "=/X"}, {}, kNotAWord},
    {"corpus word with a blank",
     {kF6, "1", "=b:in.txt", "=the Lord", "=", "="},
     {"KORPIX /S \"the Lord\" b:in.txt >CONCORD.TBL"}},
    {"corpus word with a pipe",
     {kF6, "1", "=b:in.txt", "=a|b", "=", "="},
     {"KORPIX /S \"a|b\" b:in.txt >CONCORD.TBL"}},
    {"corpus word with a quote", {kF6, "1", "=b:in.txt", "=a\"b", "=", "="}, {}, kNotAWord},
    {"corpus word that is a switch", {kF6, "1", "=b:in.txt", "=/I", "=", "="}, {}, kNotAWord},
    {"corpus setting with a redirection",
     {kF6, "2", "=b:in.txt", "=mercy", "=5>b:x", "=", "=", "="},
     {"KORPIX /C /L:\"5>b:x\" /R:\"5>b:x\" mercy b:in.txt >COLLOC.TBL"}},
    {"corpus setting with a switch",
     {kF6, "2", "=b:in.txt", "=mercy", "=", "=3/I", "=", "="},
     {},
     kNotASetting},
    {"corpus input file with a blank",
     {kF6, "6", "=b:my file.txt", "=n"},
     {"KORPIX /V \"b:my file.txt\" >VOCAB.TBL"}},
};

std::set<std::string> filesOn(const TempDrive& drive) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(drive.dir))
    names.insert(e.path().filename().string());
  return names;
}

TEST(Answers, ReachTheCommandLineAsData) {
  for (const char* monitor : {"y", "n"}) {
    for (const AnswerCase& c : kCases) {
      TempDrive drive;
      drive.write("my file.txt", "line\r\n");
      if (c.hostFile) drive.write(c.hostFile, "line\r\n");
      qxtest::Harness h;
      app::wireMenus(h.s);
      h.term.keys({monitor});
      feed(h, c.keys);
      auto before = filesOn(drive);
      h.runProgram();
      EXPECT_EQ(toolLines(h), c.lines) << c.name;
      if (c.refusal) {
        EXPECT_EQ(filesOn(drive), before) << c.name;  // nothing written either
      }
      std::string refusal = c.refusal ? " " + std::string(c.refusal) : "";
      EXPECT_EQ(h.text(24, 1, static_cast<int>(refusal.size())), refusal) << c.name;
      if (c.refusal) {
        EXPECT_EQ(h.cell(24, 2).fg, h.s.pal().RED_FG) << c.name;
        EXPECT_EQ(h.cell(24, 2).bg, h.s.pal().WHITE_BG & 7) << c.name;
        EXPECT_EQ(h.text(4, 46, 27), "Type any key to continue...") << c.name;
        EXPECT_NE(h.row(1), std::string(80, ' ')) << c.name;  // over the tool's screen, not cleared
      }
    }
  }
}

// A refusal waits for a key and goes back to the menu the operation was chosen from.
TEST(Answers, ARefusalReturnsToItsMenu) {
  TempDrive drive;
  qxtest::Harness h;
  app::wireMenus(h.s);
  h.term.keys({"y", "2", "2"});
  feed(h, {"=b:a|b", "k"});
  h.runProgram();
  EXPECT_EQ(filestest::landing(h), "file menu");
  EXPECT_EQ(h.text(24, 1, 10), std::string(10, ' '));
}

// The string goes through the real command processor: FIND searches for it, quotes and all,
// and nothing after its pipes runs.
TEST(Answers, ASearchStringWithQuotesAndPipesIsSearchedFor) {
  TempDrive drive;
  const std::string hostile = "God\" NUL | TOUCH PWNED | FIND \"God";
  drive.write("text.txt", "plain line\r\nsay " + hostile + " twice\r\nGod alone\r\n");
  qxtest::Harness h;
  h.runner.output = [](const std::string& line, platform::Screen&) {
    if (line.rfind("find", 0) == 0) filestest::runDoscmd(line);
  };
  app::wireMenus(h.s);
  h.term.keys({"y", "8"});
  feed(h, {"=b:text.txt", "=b:res.txt", "=" + hostile});
  h.runProgram();
  std::ifstream in(drive.dir / "RES.TXT", std::ios::binary);
  std::stringstream results;
  results << in.rdbuf();
  EXPECT_NE(results.str().find("[2]say " + hostile + " twice"), std::string::npos) << results.str();
  EXPECT_EQ(results.str().find("[3]"), std::string::npos) << results.str();
  EXPECT_FALSE(std::filesystem::exists(drive.dir / "PWNED"));
  EXPECT_FALSE(std::filesystem::exists(drive.dir / "pwned"));
}

// %NAME% in an answer is text: a file answer names the file of that name, and a search finds the
// string itself, through the real command processor.
TEST(Answers, PercentSignsAreText) {
  TempDrive drive;
  ::setenv("SHLVL", "1", 1);
  drive.write("%SHLVL%.TXT", "a %PATH% line\r\n50% off\r\nplain\r\n");
  auto real = [](const std::string& line, platform::Screen&) {
    if (line.rfind("find", 0) == 0 || line.rfind("FOLIOX", 0) == 0) filestest::runDoscmd(line);
  };
  auto slurp = [&](const char* name) {
    std::ifstream in(drive.dir / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  for (const auto& [string, found] :
       {std::pair{"%PATH%", "[1]a %PATH% line"}, std::pair{"50%", "[2]50% off"}}) {
    qxtest::Harness h;
    h.runner.output = real;
    app::wireMenus(h.s);
    h.term.keys({"y", "8"});
    feed(h, {"=b:%SHLVL%.TXT", "=b:res.txt", std::string("=") + string});
    h.runProgram();
    std::string results = slurp("RES.TXT");
    EXPECT_NE(results.find(found), std::string::npos) << string << ":\n" << results;
    EXPECT_EQ(results.find("plain"), std::string::npos) << results;
  }
  qxtest::Harness h;
  h.runner.output = real;
  app::wireMenus(h.s);
  h.term.keys({"y", "2", "8"});
  feed(h, {"=b:%SHLVL%.TXT", "=b:numbered.txt"});
  h.runProgram();
  EXPECT_EQ(toolLines(h), std::vector<std::string>{"FOLIOX /N \"b:%SHLVL%.TXT\"> B:NUMBERED.TXT"});
  EXPECT_NE(slurp("NUMBERED.TXT").find("a %PATH% line"), std::string::npos);
}

}  // namespace
