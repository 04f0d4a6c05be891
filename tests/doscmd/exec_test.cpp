// Redirection, pipes, devices, the printer, programs from the kit and PATH, the check that no
// output overwrites an input, and that shell characters on a line stay plain text.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "doscmd/messages.h"
#include "harness.h"

namespace msg = doscmd::msg;

namespace {

class DoscmdExec : public DriveTest {};

TEST_F(DoscmdExec, RedirectionsAndDevices) {
  write("in.txt", "b\na\n");
  EXPECT_EQ(run("SORT < in.txt > out.txt").out, "");
  EXPECT_EQ(read("out.txt"), "a\nb\n");
  write("log.txt", "old\n\x1A");
  run("ECHO new>>log.txt");
  EXPECT_EQ(read("log.txt"), "old\nnew\n");  // appending starts over a final Ctrl-Z
  EXPECT_EQ(run("TYPE in.txt >NUL").out, "");
  EXPECT_EQ(run("TYPE in.txt > con").out, "b\na\n");
  EXPECT_EQ(run("TYPE NUL.TXT").out, "");
  EXPECT_EQ(run("SORT <nosuch.txt").err, "File not found - NOSUCH.TXT\n");
  EXPECT_EQ(run("ECHO x > nowhere\\out.txt").err, std::string(msg::kFileCreation) + "\n");
  EXPECT_EQ(run("ECHO x >B:OUT.TXT").err, std::string(msg::kInvalidDrive) + "\n");
}

TEST_F(DoscmdExec, PipesFeedTheFirstAndTakeTheLast) {
  write("in.txt", "the b\nx\nthe a\n");
  RunResult r = run("TYPE in.txt | SORT > out.txt | FIND \"the\"");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read("out.txt"), "the a\nthe b\n");
  EXPECT_EQ(run("SORT | FIND /N \"the\" <in.txt").out, "[1]the a\n[2]the b\n");
  // More than a pipe holds passes only when every stage runs at the same time.
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "line of text number " + std::to_string(i) + "\n";
  write("big.txt", big);
  EXPECT_EQ(run("TYPE big.txt | cat | FIND /C \"line\"").out, "40000\n");
  EXPECT_EQ(run("cat big.txt | FIND /C \"number 3999\"").status, 0);
}

TEST_F(DoscmdExec, NothingLostToARedirection) {
  write("a.txt", "keep\n");
  write("out.txt", "previous\n");
  struct {
    const char* line;
    const char* file;
  } refused[] = {
      {"TYPE a.txt > a.txt", "a.txt"},
      {"SORT < a.txt > A.TXT", "a.txt"},
      {"cat a.txt >> a.txt", "a.txt"},
      {"FIND \"k\" a.txt | SORT > a.txt", "a.txt"},
      {"COPY a.txt+out.txt x > OUT.TXT", "out.txt"},
  };
  for (auto& c : refused) {
    RunResult r = run(c.line);
    EXPECT_NE(r.status, 0) << c.line;
    EXPECT_EQ(r.err.rfind(std::string(msg::kOutputIsInput), 0), 0u) << c.line << r.err;
  }
  EXPECT_EQ(read("a.txt"), "keep\n");
  EXPECT_EQ(read("out.txt"), "previous\n");
  // A command that never starts, or is refused for its arguments, leaves the file as it was.
  for (const char* line :
       {"NOSUCHPROGRAM > out.txt", "TYPE nosuch.txt > out.txt", "FIND /Q \"x\" a.txt > out.txt",
        "SORT /X < a.txt > out.txt", "DIR /Z > out.txt"}) {
    EXPECT_NE(run(line).status, 0) << line;
    EXPECT_EQ(read("out.txt"), "previous\n") << line;
  }
  // Nor does a line that changed nothing; help that was asked for is kept.
  for (const char* line : {"REM > out.txt", "IF a==b ECHO x > out.txt", "REM >> out.txt"}) {
    EXPECT_EQ(run(line).status, 0) << line;
    EXPECT_EQ(read("out.txt"), "previous\n") << line;
  }
  run("VER /? > help.txt");
  EXPECT_EQ(read("help.txt").rfind("Displays the command processor version.", 0), 0u);
  run("FIND \"zebra\" a.txt > out.txt");  // a search that ran replaces it, even with no match
  EXPECT_EQ(read("out.txt"), "\n---------- A.TXT\n");
}

TEST_F(DoscmdExec, ProgramsFromPathWithoutRegardToCase) {
  RunResult r = run("PRINTF [%s][%s] \"two words\" A:\\x.txt");
  EXPECT_EQ(r.out, "[two words][A:\\x.txt]");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(run("false").status, 1);
  EXPECT_EQ(run("nosuchprogram-x").err, std::string(msg::kBadCommand) + "\n");
  EXPECT_EQ(run("ls*").err, std::string(msg::kBadCommand) + "\n");
  RunResult env = run("env");
  EXPECT_NE(env.out.find("QUARLEX_CURRENT_DRIVE=A\n"), std::string::npos);
  run("MD sub");
  run("CD sub");
  EXPECT_EQ(run("pwd").out, root_ + "/sub\n");  // programs start in the current directory
  EXPECT_NE(run("env").out.find("QUARLEX_CWD_A=" + root_ + "/sub\n"), std::string::npos);
}

TEST_F(DoscmdExec, TheCurrentDirectoryIsNeverSearched) {
  write("localtool", "#!/bin/sh\necho ran\n");
  ::chmod((root_ + "/localtool").c_str(), 0755);
  std::string oldPath = getenv("PATH");
  setenv("PATH", (oldPath + ":.:").c_str(), 1);
  EXPECT_EQ(run("localtool").err, std::string(msg::kBadCommand) + "\n");
  EXPECT_EQ(run("A:\\localtool").out, "ran\n");  // named with its path, it is the user's choice
  setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(DoscmdExec, ShellCharactersAreText) {
  const char* names[] = {"a;b.txt", "$(touch pwned)", "`touch pwned`", "x & y", "*", "?", "q|r"};
  for (const char* n : names) write(n, std::string("in ") + n + "\n");
  struct {
    const char* line;
    const char* out;
  } cases[] = {
      {"TYPE a;b.txt", "in a;b.txt\n"},
      {"TYPE \"$(touch pwned)\"", "in $(touch pwned)\n"},
      {"cat \"`touch pwned`\"", "in `touch pwned`\n"},
      {"cat \"x & y\"", "in x & y\n"},
      {"printf [%s] * ? $HOME ;id", "[*][?][$HOME][;id]"},
      {"cat \"q|r\"", "in q|r\n"},
      {"ECHO $(id) `id` & echo x; echo y", "$(id) `id` & echo x; echo y\n"},
  };
  for (auto& c : cases) EXPECT_EQ(run(c.line).out, c.out) << c.line;
  EXPECT_FALSE(exists("pwned"));
}

TEST_F(DoscmdExec, PrinterDeviceRunsThePrinterCommand) {
  setenv("QUARLEX_PRINTER", ("tee " + root_ + "/printed").c_str(), 1);
  write("a.txt", "page\n");
  for (const char* line : {"TYPE a.txt >PRN:", "TYPE a.txt > LPT1", "cat a.txt >prn",
                           "COPY a.txt PRN", "ECHO page> LPT3", "COPY a.txt lpt2.doc"}) {
    std::filesystem::remove(root_ + "/printed");
    EXPECT_EQ(run(line).status, 0) << line;
    EXPECT_EQ(read("printed"), "page\n") << line;
  }
  // A printer that fails is named as the line named it.
  setenv("QUARLEX_PRINTER", "false", 1);
  for (const char* line : {"TYPE a.txt > LPT2", "COPY a.txt LPT2"}) {
    RunResult failed = run(line);
    EXPECT_NE(failed.status, 0) << line;
    EXPECT_EQ(failed.err, "Write fault error writing device LPT2\n") << line;
  }
  unsetenv("QUARLEX_PRINTER");
}

// Without a printer command each job is kept in a file of its own in the data folder, and the
// message names it; an empty job leaves no file; with no data folder at all nothing is printed.
TEST_F(DoscmdExec, NoPrinterKeepsEachJobInTheDataFolder) {
  const std::string folder = root_ + "/data/quarlex/printed";
  setenv("QUARLEX_PRINTER", "no-such-printer-command", 1);
  setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
  write("a.txt", "page\n");
  for (const char* line : {"TYPE a.txt >PRN:", "cat a.txt >prn"}) {
    RunResult kept = run(line);
    EXPECT_EQ(kept.status, 0) << line;
    std::string prefix = std::string(msg::kNoPrinter) + "\n" + std::string(msg::kPrintKept) + "\n";
    ASSERT_EQ(kept.err.rfind(prefix, 0), 0u) << kept.err;
    std::string path = kept.err.substr(prefix.size(), kept.err.size() - prefix.size() - 1);
    EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path;
    EXPECT_EQ(read(path.substr(root_.size() + 1)), "page\n") << line;
  }
  EXPECT_EQ(run("COPY a.txt PRN").status, 0);
  size_t jobs = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) jobs += e.is_regular_file();
  EXPECT_EQ(jobs, 3u);  // one file a job, even within one second
  RunResult empty = run("TYPE nothing.txt >PRN:");
  EXPECT_EQ(empty.err.find(msg::kPrintKept), std::string::npos) << empty.err;
  jobs = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) jobs += e.is_regular_file();
  EXPECT_EQ(jobs, 3u);
  write("plain", "not a folder\n");  // a data folder that cannot be made: said, and a failure
  setenv("XDG_DATA_HOME", (root_ + "/plain").c_str(), 1);
  RunResult lost = run("TYPE a.txt >PRN:");
  EXPECT_NE(lost.err.find(msg::kPrintNotKept), std::string::npos) << lost.err;
  EXPECT_NE(lost.status, 0);
  unsetenv("XDG_DATA_HOME");
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  unsetenv("HOME");
  RunResult none = run("TYPE a.txt >PRN:");
  EXPECT_EQ(none.err, std::string(msg::kNoPrinter) + "\n");
  EXPECT_NE(none.status, 0);
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
  unsetenv("QUARLEX_PRINTER");
}

TEST_F(DoscmdExec, BadLines) {
  EXPECT_EQ(run("DIR |").err, std::string(msg::kSyntaxError) + "\n");
  RunResult longLine = run("ECHO " + std::string(9000, 'x') + " > out.txt");
  EXPECT_EQ(longLine.err, std::string(msg::kLineTooLong) + "\n");
  EXPECT_NE(longLine.status, 0);
  EXPECT_FALSE(exists("out.txt"));
}

}  // namespace
