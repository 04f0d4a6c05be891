// Real programs in the child terminal: the preloaded screen survives, output lands at the
// cursor in our colours, keys reach the child, Ctrl-C ends it, failures to start are told apart.
#include "platform/pty_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "fake_terminal.h"
#include "platform/keys.h"

namespace platform {
namespace {

using testing::blankScreen;
using testing::FakeTerminal;
using testing::putAt;
using testing::rowText;

struct ChildRun {
  Screen screen;
  FakeTerminal terminal;
  RunError error = RunError::None;
};

Screen startingScreen() {
  Screen s = blankScreen(7, 0);
  putAt(s, 1, 1, "QUARLEX start-up", 15, 1);
  s.cursorRow = 5;
  s.cursorCol = 10;
  s.border = 3;
  return s;
}

void run(ChildRun& r, std::vector<std::string> argv, uint8_t fg = 14, uint8_t bg = 1) {
  r.error = PtyRunner().run(argv, r.screen, fg, bg, false, r.terminal);
}

TEST(PtyRunner, OutputLandsAtTheCursorAndStaysWithThePreloadedCells) {
  ChildRun r{startingScreen()};
  run(r, {"/usr/bin/printf", "AB\\033[31mC\\033[0mD\\033[5mE"});
  ASSERT_EQ(r.error, RunError::None);
  EXPECT_EQ(rowText(r.screen, 1), "QUARLEX start-up");
  EXPECT_EQ(r.screen.at(1, 1), (Cell{U'Q', 15, 1, false}));
  EXPECT_EQ(rowText(r.screen, 5), "         ABCDE");
  EXPECT_EQ(r.screen.at(5, 10), (Cell{U'A', 14, 1, false})) << "in the current colours";
  EXPECT_EQ(r.screen.at(5, 12), (Cell{U'C', 4, 1, false})) << "the child's red";
  EXPECT_EQ(r.screen.at(5, 13), (Cell{U'D', 14, 1, false})) << "its reset falls back to ours";
  EXPECT_TRUE(r.screen.at(5, 14).blink);
  EXPECT_EQ(r.screen.cursorRow, 5);
  EXPECT_EQ(r.screen.cursorCol, 15);
  EXPECT_EQ(r.screen.border, 3) << "the border is not the child's";
  ASSERT_FALSE(r.terminal.frames.empty());
  EXPECT_EQ(rowText(r.terminal.frames.back(), 5), "         ABCDE") << "the end is presented";
}

TEST(PtyRunner, AClearingChildFillsTheScreenWithTheCurrentColours) {
  ChildRun r{startingScreen()};
  run(r, {"/usr/bin/printf", "\\033[32;47mgreen\\033[0m\\033[2J\\033[3;4HX\\n"}, 0, 7);
  ASSERT_EQ(r.error, RunError::None);
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      if (row == 3 && col == 4) continue;
      ASSERT_EQ(r.screen.at(row, col), (Cell{U' ', 0, 7, false})) << row << "," << col;
    }
  }
  EXPECT_EQ(r.screen.at(3, 4), (Cell{U'X', 0, 7, false}));
  EXPECT_EQ(r.screen.cursorRow, 4) << "the terminal turns a line feed into CR LF";
  EXPECT_EQ(r.screen.cursorCol, 1);
}

TEST(PtyRunner, KeysReachTheChildThroughItsTerminal) {
  ChildRun r{blankScreen(7, 0)};
  r.screen.cursorRow = 1;
  r.screen.cursorCol = 1;
  for (const char* k : {"h", "\xc9", "\b", "i", "\r"}) r.terminal.script(k);
  r.terminal.script("\x04", 5);  // Ctrl-D: the end of cat's input
  run(r, {"/bin/cat"}, 7, 0);
  ASSERT_EQ(r.error, RunError::None);
  EXPECT_EQ(rowText(r.screen, 1), "hi") << "echoed by the terminal, the box corner rubbed out";
  EXPECT_EQ(rowText(r.screen, 2), "hi") << "written back by cat";
}

TEST(PtyRunner, CtrlZReachesTheChildAsAByte) {
  ChildRun r{blankScreen(7, 0)};
  r.screen.cursorRow = 1;
  r.screen.cursorCol = 1;
  r.terminal.script("\x1a", 3);
  r.terminal.script("\r");
  r.terminal.script("\x04", 3);
  run(r, {"/usr/bin/od", "-An", "-c"}, 7, 0);
  ASSERT_EQ(r.error, RunError::None);
  EXPECT_EQ(rowText(r.screen, 2), " 032  \\n");
}

TEST(PtyRunner, CtrlCInterruptsTheChild) {
  ChildRun r{startingScreen()};
  r.terminal.script("\x03", 3);
  // Ignored and blocked here, the child starts with the default action and an empty mask.
  auto previous = signal(SIGINT, SIG_IGN);
  sigset_t block, saved;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigprocmask(SIG_BLOCK, &block, &saved);
  run(r, {"/bin/sleep", "100"});
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  signal(SIGINT, previous);
  EXPECT_EQ(r.error, RunError::None);
  EXPECT_EQ(rowText(r.screen, 5), "         ^C") << "the terminal echoes the interrupt";
}

TEST(PtyRunner, AGrandchildHoldingTheTerminalDoesNotKeepTheRunGoing) {
  ChildRun r{blankScreen(7, 0)};
  r.screen.cursorRow = 1;
  run(r, {"/bin/bash", "-c", "/usr/bin/setsid /bin/sleep 100 & echo $!"});
  ASSERT_EQ(r.error, RunError::None);
  pid_t grandchild = std::atoi(rowText(r.screen, 1).c_str());
  ASSERT_GT(grandchild, 0);
  EXPECT_EQ(kill(grandchild, 0), 0) << "still running, still holding the terminal";
  kill(grandchild, SIGKILL);
}

TEST(PtyRunner, TheChildGetsAnXtermOfEightyByTwentyFiveInUtf8) {
  setenv("LINES", "99", 1);
  setenv("TMUX", "/tmp/x", 1);
  ChildRun r{blankScreen(7, 0)};
  r.screen.cursorRow = 1;
  run(r, {"/bin/bash", "-c", "printenv TERM LANG LINES TMUX; stty size; stty -a | grep -o iutf8"});
  unsetenv("LINES");
  unsetenv("TMUX");
  ASSERT_EQ(r.error, RunError::None);
  EXPECT_EQ(rowText(r.screen, 1), "xterm-256color");
  EXPECT_EQ(rowText(r.screen, 2), "C.UTF-8");
  EXPECT_EQ(rowText(r.screen, 3), "25 80");
  EXPECT_EQ(rowText(r.screen, 4), "iutf8");
}

TEST(PtyRunner, TheChildInheritsNoOtherDescriptors) {
  int stray = open("/dev/null", O_RDONLY);  // not close-on-exec
  ChildRun r{blankScreen(7, 0)};
  r.screen.cursorRow = 1;
  run(r, {"/usr/bin/ls", "-m", "/proc/self/fd"});
  close(stray);
  ASSERT_EQ(r.error, RunError::None);
  EXPECT_EQ(rowText(r.screen, 1), "0, 1, 2, 3") << "3 is the directory ls reads";
}

TEST(PtyRunner, AChildMayAskWhereTheCursorIs) {
  ChildRun r{blankScreen(7, 0)};
  r.screen.cursorRow = 7;
  r.screen.cursorCol = 3;
  // Raw before it asks, as such a program is: a query made in line mode gets no answer.
  run(r, {"/bin/bash", "-c",
          "stty -echo -icanon; printf '\\033[6n'; IFS= read -rsdR reply; printf '%s' "
          "\"${reply:1}\""});
  ASSERT_EQ(r.error, RunError::None);
  EXPECT_EQ(rowText(r.screen, 7), "  [7;3");
}

// Queries in a file shown at a prompt: the emulator's replies must not become the next line.
TEST(PtyRunner, RepliesNeverReachALineModeReader) {
  ChildRun r{blankScreen(7, 0)};
  r.terminal.script("E", 30);
  for (const char* k : {"X", "I", "T", "\r"}) r.terminal.script(k);
  run(r, {"/bin/bash", "-c",
          "printf '\\033[6n\\033[c\\033[5n'; IFS= read -r line; printf '\\n[%s]' \"$line\""});
  ASSERT_EQ(r.error, RunError::None);
  EXPECT_EQ(rowText(r.screen, 3), "[EXIT]");
}

// The view screen's "any key resumes scroll" and a DOS user's Ctrl-\ that does nothing.
TEST(PtyRunner, AnyKeyRestartsOutputAndCtrlBackslashIsNoSignal) {
  ChildRun r{blankScreen(7, 0)};
  run(r, {"/bin/sh", "-c",
          "stty -a | tr ' ' '\\n' | grep -x -e -ixany -e ixany -e 'quit'; "
          "stty -a | grep -o 'quit = [^;]*'"});
  ASSERT_EQ(r.error, RunError::None);
  EXPECT_EQ(rowText(r.screen, 2), "ixany");
  EXPECT_EQ(rowText(r.screen, 3), "quit = <undef>");
}

// Ctrl-S stops the output; the key that resumes it is not typed into what the child reads, as
// under DOS; Ctrl-C while stopped still interrupts.
TEST(PtyRunner, TheKeyThatResumesOutputAfterCtrlSIsNotTyped) {
  ChildRun r{blankScreen(7, 0)};
  for (const char* k : {"\x13", " ", "o", "k", "\r"}) r.terminal.script(k, 3);
  run(r, {"/bin/bash", "-c", "IFS= read -r line; printf '\n[%s]' \"$line\""});
  ASSERT_EQ(r.error, RunError::None);
  EXPECT_EQ(rowText(r.screen, 1), "ok");  // the echo, without the blank
  EXPECT_EQ(rowText(r.screen, 3), "[ok]");

  ChildRun stopped{blankScreen(7, 0)};
  stopped.terminal.script("\x13", 3);
  stopped.terminal.script("\x03", 3);
  run(stopped, {"/bin/bash", "-c", "trap 'printf INT; exit 0' INT; read -r line"});
  ASSERT_EQ(stopped.error, RunError::None);
  EXPECT_NE(rowText(stopped.screen, 1).find("INT"), std::string::npos)
      << rowText(stopped.screen, 1);
}

TEST(PtyRunner, ProgramsThatCannotStartAreToldApart) {
  std::string notExecutable = std::string(QX_SOURCE_DIR) + "/tests/fixtures/kjv-slice.txt";
  struct {
    std::vector<std::string> argv;
    RunError expected;
  } cases[] = {
      {{"/no/such/program"}, RunError::NotFound},
      {{"no-such-program-on-path"}, RunError::NotFound},
      {{notExecutable}, RunError::CannotStart},
      {{}, RunError::CannotStart},
  };
  for (const auto& c : cases) {
    ChildRun r{startingScreen()};
    run(r, c.argv);
    EXPECT_EQ(r.error, c.expected) << (c.argv.empty() ? "(empty)" : c.argv[0]);
    EXPECT_EQ(rowText(r.screen, 1), "QUARLEX start-up") << "the screen is untouched";
  }
}

TEST(FindProgram, SearchesPathOnlyForBareNames) {
  EXPECT_EQ(findProgram("./x", "/usr/bin"), "./x");
  EXPECT_EQ(findProgram("/a/b", "/usr/bin"), "/a/b");
  EXPECT_EQ(findProgram("cat", "/nonexistent:/usr/bin:/bin"), "/usr/bin/cat");
  EXPECT_EQ(findProgram("cat", "/nonexistent"), std::nullopt);
  EXPECT_EQ(findProgram("", "/usr/bin"), std::nullopt);
}

}  // namespace
}  // namespace platform
