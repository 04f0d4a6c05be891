// Small batch files and lines run through the real program, "doscmd /C", each on a drive of its
// own, with the output, the messages and the files afterwards compared with what DOS 6.22 gave
// (its documented behaviour; the comment of each case says what DOS did).
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

// A file's expected content, or that it must not be there.
const char* const kAbsent = "<absent>";

struct Case {
  const char* what;
  std::map<std::string, std::string> files;  // written before the line runs
  const char* line;
  const char* input;
  const char* out;
  const char* err;
  std::map<std::string, std::string> after;  // compared afterwards (kAbsent: not there)
};

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    char tmpl[] = "/tmp/doscmd-dos622-XXXXXX";
    std::string root = mkdtemp(tmpl);
    for (const auto& [name, text] : c.files) {
      fs::create_directories(fs::path(root + "/" + name).parent_path());
      std::ofstream(root + "/" + name, std::ios::binary) << text;
    }
    RunResult r = slashC(root, c.line, c.input);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    for (const auto& [name, text] : c.after) {
      if (text == kAbsent)
        EXPECT_FALSE(fs::exists(root + "/" + name)) << c.what << ": " << name;
      else
        EXPECT_EQ(readFile(root + "/" + name), text) << c.what << ": " << name;
    }
    fs::remove_all(root);
  }
}

const char* const kFcReport =
    "Comparing files A.TXT and B.TXT\n***** A.TXT\na\nb\n***** B.TXT\na\nc\n*****\n\n";

// Output that DOS kept: a command that did its job, a batch file's log, ECHO into a file.
TEST(DoscmdDos622, OutputIsKept) {
  std::map<std::string, std::string> ab = {{"A.TXT", "a\nb\n"}, {"B.TXT", "a\nc\n"}};
  runCases({
      // FC's status 1 says the files differ: the report is its result
      {"FC into a file", ab, "FC A.TXT B.TXT > DIFF.TXT", "", "", "", {{"DIFF.TXT", kFcReport}}},
      {"FC appended",
       {{"A.TXT", "a\nb\n"}, {"B.TXT", "a\nc\n"}, {"DIFF.TXT", "old\n"}},
       "FC A.TXT B.TXT >> DIFF.TXT",
       "",
       "",
       "",
       {{"DIFF.TXT", std::string("old\n") + kFcReport}}},
      {"FC /B into a file",
       ab,
       "FC /B A.TXT B.TXT > DIFF.TXT",
       "",
       "",
       "",
       {{"DIFF.TXT", "Comparing files A.TXT and B.TXT\n00000002: 62 63\n\n"}}},
      // a batch file's output is the batch's own, whatever its commands return
      {"a batch file's log",
       {{"A.TXT", "a\n"}, {"X.BAT", "@ECHO OFF\nECHO start\nFIND \"zz\" A.TXT\nfalse\nECHO end\n"}},
       "X > LOG.TXT",
       "",
       "",
       "",
       {{"LOG.TXT", "start\n\n---------- A.TXT\nend\n"}}},
      {"a CALLed batch file's log",
       {{"X.BAT", "@ECHO OFF\nECHO start\nfalse\nECHO end\n"}},
       "CALL X > LOG.TXT",
       "",
       "",
       "",
       {{"LOG.TXT", "start\nend\n"}}},
      // ECHO's words are text, not files it reads
      {"ECHO into the batch file it names",
       {{"T.BAT", "@ECHO x\n"}},
       "ECHO del T.BAT >> T.BAT",
       "",
       "",
       "",
       {{"T.BAT", "@ECHO x\ndel T.BAT \n"}}},
      {"ECHO behind IF into the batch file it names",
       {{"T.BAT", "@ECHO x\n"}},
       "IF EXIST T.BAT ECHO del T.BAT >> T.BAT",
       "",
       "",
       "",
       {{"T.BAT", "@ECHO x\ndel T.BAT \n"}}},
      {"TYPE behind IF into the file it reads is still refused",
       {{"A.TXT", "a\n"}},
       "IF EXIST A.TXT TYPE A.TXT > A.TXT",
       "",
       "",
       "Output file is also an input of this line, nothing done - A.TXT\n",
       {{"A.TXT", "a\n"}}},
      {"an echo-to-file helper",
       {{"H.BAT", "@ECHO %2 >> %1\n"}, {"OUT.TXT", "a\n"}},
       "H OUT.TXT hello",
       "",
       "",
       "",
       {{"OUT.TXT", "a\nhello \n"}}},
  });
}

// Batch files as DOS 6.22 ran them.
TEST(DoscmdDos622, BatchBehaviour) {
  runCases({
      // COPY replaces without asking inside a batch file (as MOVE and XCOPY do)
      {"COPY in a batch file",
       {{"A.TXT", "new\n"},
        {"B.TXT", "old\n"},
        {"I.BAT", "@COPY A.TXT B.TXT > NUL\n@ECHO complete\n"}},
       "I",
       "",
       "complete\n",
       "",
       {{"B.TXT", "new\n"}}},
      // a CALLed batch file's ECHO OFF ends with it
      {"ECHO after CALL",
       {{"OUTER.BAT", "CALL INNER\nECHO back\n"}, {"INNER.BAT", "@ECHO OFF\nECHO inner\n"}},
       "OUTER",
       "",
       "\nA:\\>CALL INNER\ninner\n\nA:\\>ECHO back\nback\n",
       "",
       {}},
      // ERRORLEVEL is the last command's of a pipeline; a bad name leaves it
      {"ERRORLEVEL after a pipeline and a bad name",
       {{"A.TXT", "a\n"},
        {"E.BAT",
         "@ECHO OFF\nFIND \"y\" A.TXT > NUL\nTYPE NOSUCH.TXT | SORT\n"
         "IF ERRORLEVEL 1 ECHO wrong: SORT ran last\nFIND \"y\" A.TXT > NUL\n"
         "ECHO x| FIND \"y\" | SORT\nIF ERRORLEVEL 1 ECHO wrong: SORT ran last again\n"
         "FIND \"a\" A.TXT > NUL\nNOSUCHPROG\nIF ERRORLEVEL 1 ECHO wrong: a bad name ran nothing\n"
         "ECHO done\n"}},
       "E",
       "",
       "done\n",
       "File not found - NOSUCH.TXT\nBad command or file name\n",
       {}},
      // COMMAND /C and %COMSPEC% /C run a line in a fresh processor, its SET its own
      {"COMMAND /C and %COMSPEC% /C",
       {{"A.TXT", "a\n"},
        {"T.BAT",
         "@ECHO OFF\nSET QXA=outer\n%COMSPEC% /C SET QXA=inner\nECHO %QXA%\n"
         "COMMAND /C ECHO  two  blanks\nCOMMAND /C ECHO a/c\n%COMSPEC% /C FIND \"z\" A.TXT > NUL\n"
         "IF ERRORLEVEL 1 ECHO its status\n"}},
       "T",
       "",
       "outer\n two  blanks\na/c\nits status\n",
       "",
       {}},
      {"a word of a slash alone", {}, "/W", "", "", "Bad command or file name\n", {}},
      // a wildcard that matches the destination leaves it out
      {"COPY *.TXT ALL.TXT twice",
       {{"A.TXT", "a\n"},
        {"B.TXT", "b\n"},
        {"J.BAT", "@COPY *.TXT ALL.TXT > NUL\n@COPY *.TXT ALL.TXT\n"}},
       "J",
       "",
       "A.TXT\nALL.TXT\nB.TXT\n        1 file(s) copied\n",
       "Content of destination lost before copy\n",
       {{"ALL.TXT", "a\nb\n"}}},
  });
}

// Device names in every command, with any extension: never a host file of that name.
TEST(DoscmdDos622, DeviceNames) {
  std::map<std::string, std::string> a = {{"A.TXT", "a\n"}};
  std::map<std::string, std::string> keptA = {{"A.TXT", "a\n"}};
  runCases({
      {"REN onto NUL", a, "REN A.TXT NUL", "", "", "Duplicate file name or file not found\n",
       keptA},
      {"REN onto a device with an extension", a, "REN A.TXT COM1.TXT", "", "",
       "Duplicate file name or file not found\n", keptA},
      {"COPY onto NUL.TXT", a, "COPY A.TXT NUL.TXT", "", "        1 file(s) copied\n", "", keptA},
      {"COPY onto AUX", a, "COPY A.TXT AUX", "", "", "Write fault error writing device AUX\n",
       keptA},
      {"COPY from COM2",
       {},
       "COPY COM2 B.TXT",
       "",
       "        0 file(s) copied\n",
       "Read fault error reading device COM2\n",
       {{"B.TXT", kAbsent}}},
      {"a redirection to COM1",
       {},
       "ECHO x > COM1",
       "",
       "",
       "Write fault error writing device COM1\n",
       {}},
      {"a redirection from CLOCK$",
       {},
       "SORT < CLOCK$",
       "",
       "",
       "Read fault error reading device CLOCK$\n",
       {}},
      // A device is named as given: LPT2 is the printer, but its own name.
      {"TYPE LPT2", {}, "TYPE LPT2", "", "", "Read fault error reading device LPT2\n", {}},
      {"FIND in LPT3", {}, "FIND \"x\" LPT3", "", "", "Read fault error reading device LPT3\n", {}},
      // NUL reads as an empty file, CON as the standard input; FIND's "none found" keeps R.TXT.
      {"FIND in NUL",
       {},
       "FIND \"x\" nul.txt > R.TXT",
       "",
       "",
       "",
       {{"R.TXT", "\n---------- NUL.TXT\n"}}},
      {"FIND /C in NUL", {}, "FIND /C \"x\" NUL", "", "\n---------- NUL: 0\n", "", {}},
      {"FIND in CON", {}, "FIND \"a\" CON", "a\nb\n", "\n---------- CON\na\n", "", {}},
      {"SORT of NUL", {}, "SORT NUL", "", "", "", {}},
      {"MORE of NUL", {}, "MORE NUL", "", "", "", {}},
      {"FC of NUL and a file", a, "FC NUL A.TXT", "",
       "Comparing files NUL and A.TXT\n***** NUL\n***** A.TXT\na\n*****\n\n", "", keptA},
      {"FC /B of a file and NUL", a, "FC /B A.TXT NUL", "",
       "Comparing files A.TXT and NUL\nFC: A.TXT longer than NUL\n\n", "", keptA},
      {"MD CON", {}, "MD CON", "", "", "Unable to create directory\n", {}},
      {"DEL NUL", a, "DEL NUL", "", "", "File not found\n", keptA},
      {"MOVE onto NUL", a, "MOVE A.TXT NUL", "", "", "Access denied\n", keptA},
      {"XCOPY onto PRN.DOC", a, "XCOPY A.TXT PRN.DOC", "", "", "Access denied\n", keptA},
  });
}

// XCOPY as DOS 6.22 copied.
TEST(DoscmdDos622, Xcopy) {
  runCases({
      // "DIR\*.*" keeps the names: the folder, made when it is not there (install files' idiom).
      {"a destination of *.* in a new folder",
       {{"SRC/A.TXT", "a\n"}, {"SRC/S/B.TXT", "b\n"}},
       "XCOPY /S SRC\\*.* DST\\*.*",
       "",
       "Reading source file(s)...\nSRC\\A.TXT\nSRC\\S\\B.TXT\n        2 File(s) copied\n",
       "",
       {{"DST/A.TXT", "a\n"}, {"DST/S/B.TXT", "b\n"}}},
      {"a destination of *.* in a folder that is there",
       {{"A.TXT", "a\n"}, {"DST/OLD.TXT", "o\n"}},
       "XCOPY A.TXT dst\\*.*",
       "",
       "Reading source file(s)...\nA.TXT\n        1 File(s) copied\n",
       "",
       {{"DST/A.TXT", "a\n"}, {"DST/OLD.TXT", "o\n"}}},
      {"a folder holding only folders",
       {{"SRC/A/B/F.TXT", "f\n"}},
       "XCOPY SRC DST\\ /S",
       "",
       "Reading source file(s)...\nSRC\\A\\B\\F.TXT\n        1 File(s) copied\n",
       "",
       {{"DST/A/B/F.TXT", "f\n"}}},
      {"onto a name that two files match in case",
       {{"A.TXT", "a\n"}, {"d/x.txt", "1"}, {"d/X.TXT", "2"}},
       "XCOPY A.TXT D\\x.TXT",
       "",
       "",
       "Name matches several files that differ only in case - D\\X.TXT\n",
       {{"d/x.txt", "1"}, {"d/X.TXT", "2"}}},
      {"a refused cyclic copy",
       {{"SRC/F.TXT", "f\n"}},
       "XCOPY SRC SRC\\NEW\\ /S",
       "",
       "",
       "Cannot perform a cyclic copy\n",
       {{"SRC/NEW", kAbsent}}},
      {"many files onto one",
       {{"A.TXT", "a\n"}, {"B.TXT", "b\n"}, {"ONE.TXT", "1\n"}},
       "XCOPY *.TXT ONE.TXT",
       "",
       "Reading source file(s)...\n",
       "Cannot copy multiple files to a single file\n",
       {{"ONE.TXT", "1\n"}}},
  });
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// DIR /P's first page is 23 lines with its header; /A lists hidden files (a host name that
// begins with "."), /A:H those alone, /A:-H none of them, and plain DIR none.
TEST(DoscmdDos622, DirPagesAndHiddenFiles) {
  char tmpl[] = "/tmp/doscmd-dos622-XXXXXX";
  std::string root = mkdtemp(tmpl);
  for (int i = 0; i < 60; ++i) std::ofstream(root + "/F" + std::to_string(100 + i) + ".TXT");
  RunResult r = slashC(root, "DIR /P", "kk");
  std::vector<std::string> lines = linesOf(r.out);
  ASSERT_GT(lines.size(), 25u) << r.out;
  EXPECT_EQ(lines[1], " Volume in drive A has no label");
  EXPECT_EQ(lines[2], " Directory of A:\\");
  EXPECT_EQ(lines[23], "Press any key to continue . . .") << r.out;  // after 23 lines
  EXPECT_EQ(lines[24], "(continuing A:\\)");
  EXPECT_EQ(lines[47], "Press any key to continue . . .") << r.out;  // 23 more, its line first
  fs::remove_all(root);
  char tmpl2[] = "/tmp/doscmd-dos622-XXXXXX";
  root = mkdtemp(tmpl2);
  std::ofstream(root + "/A.TXT");
  std::ofstream(root + "/.hidden") << "h";
  struct {
    const char* line;
    size_t count;  // lines of the bare listing
    bool hidden;   // whether the hidden file is among them
  } cases[] = {{"DIR /B", 1, false},
               {"DIR /B /A", 2, true},
               {"DIR /B /A:H", 1, true},
               {"DIR /B /AH", 1, true},
               {"DIR /B /A:-H", 1, false}};
  std::string alias;
  for (auto& c : cases) {
    std::vector<std::string> names = linesOf(slashC(root, c.line).out);
    EXPECT_EQ(names.size(), c.count) << c.line;
    bool found = false;
    for (const std::string& n : names)
      if (n != "A.TXT") found = true, alias = alias.empty() ? n : alias;
    EXPECT_EQ(found, c.hidden) << c.line;
  }
  EXPECT_LE(alias.size(), 12u);  // an 8.3 name, the same every time
  EXPECT_NE(slashC(root, "DIR /A:H").out.find(" 1 file(s)"), std::string::npos);
  fs::remove_all(root);
}

// Words and lines as DOS 6.22 read them in batch files.
TEST(DoscmdDos622, BatchSyntax) {
  std::string x130(130, 'x');
  runCases({
      // IF compares the first word up to a delimiter: a blank in a quoted value is no error
      {"IF with a blank in the value",
       {{"T.BAT",
         "@ECHO OFF\nSET QXV= \nIF \"%QXV%\"==\"\" ECHO empty\nIF 1 == 1 ECHO spaced\n"
         "IF a==a;ECHO semicolon\nECHO next\n"}},
       "T",
       "",
       "spaced\nsemicolon\nnext\n",
       "",
       {}},
      // "=", "," and ";" are delimiters after ERRORLEVEL; the level is a byte
      {"IF ERRORLEVEL forms",
       {{"T.BAT",
         "@ECHO OFF\nCHOICE /C:ABC /N > NUL\nIF ERRORLEVEL == 3 ECHO equals\n"
         "IF ERRORLEVEL=3 ECHO glued\nIF ERRORLEVEL,4 ECHO wrong\nIF ERRORLEVEL 259 ECHO byte\n"}},
       "T",
       "c",
       "equals\nglued\nbyte\n",
       "",
       {}},
      // FOR's words apart by any delimiter, "IN(" glued
      {"FOR with delimiters",
       {{"T.BAT",
         "@ECHO OFF\nFOR %%F,IN,(A,B;C),DO,ECHO [%%F]\nFOR %%G IN(X Y) DO ECHO %%G\n"
         "FOR\t%%H\tIN\t(T)\tDO\tECHO %%H\n"}},
       "T",
       "",
       "[A]\n[B]\n[C]\nX\nY\nT\n",
       "",
       {}},
      // a line longer than DOS's 127 characters is cut and run
      {"a long line",
       {{"T.BAT", "@ECHO " + x130 + "\n@ECHO short\n"}},
       "T",
       "",
       (std::string(121, 'x') + "\nshort\n").c_str(),
       "",
       {}},
      // the line as written is cut, not what a long host value made of it
      {"a line that a host value makes long",
       {{"T.BAT", "@%COMSPEC% /C ECHO " + std::string(100, 'y') + "\n"}},
       "T",
       "",
       (std::string(100, 'y') + "\n").c_str(),
       "",
       {}},
      // the file is read a line at a time: a line added meanwhile runs
      {"a line appended while it runs",
       {{"T.BAT", "@ECHO OFF\nECHO @ECHO appended>> T.BAT\n"}},
       "T",
       "",
       "appended\n",
       "",
       {{"T.BAT", "@ECHO OFF\nECHO @ECHO appended>> T.BAT\n@ECHO appended\n"}}},
      // a batch file that deletes itself ends with DOS's message
      {"a batch file deletes itself",
       {{"T.BAT", "@ECHO OFF\nECHO bye\nDEL T.BAT\n"}},
       "T",
       "",
       "bye\n",
       "Batch file missing\n",
       {{"T.BAT", kAbsent}}},
  });
}

}  // namespace
