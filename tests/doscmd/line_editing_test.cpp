// The prompt on a terminal, through a pseudo-terminal: DOS's template keys, DOSKEY's history
// in the cursor-key forms of the supported terminals, Ctrl-C inside a batch file, MORE's pause.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "doscmd/io.h"
#include "platform/child_screen.h"

namespace {

// doscmd on a pty of 80x25 with drive A: on a scratch directory.
class Pty {
 public:
  explicit Pty(const std::string& drive) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("QUARLEX_DRIVE_A", drive.c_str(), 1);
      setenv("QUARLEX_CURRENT_DRIVE", "A", 1);
      unsetenv("PROMPT");
      execl(QX_LIBEXEC_DIR "/doscmd", "doscmd", nullptr);
      _exit(127);
    }
  }
  ~Pty() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), (ssize_t)keys.size());
  }
  // Reads until the output holds `want` (5 s at most); what came before it, or "<timeout>".
  std::string upTo(const std::string& want) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen_.find(want) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return "<timeout>" + seen_;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return "<closed>" + seen_;
      seen_.append(buf, static_cast<size_t>(n));
      // The terminal set back before each prompt is not what these tests look at.
      for (size_t at; (at = seen_.find(doscmd::kSaneTerminal)) != std::string::npos;)
        seen_.erase(at, doscmd::kSaneTerminal.size());
    }
    std::string before = seen_.substr(0, seen_.find(want));
    seen_.erase(0, seen_.find(want) + want.size());
    return before;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string seen_;
};

class DoscmdLineEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/doscmd-edit-XXXXXX";
    root_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string root_;
};

// Each case types a first line, then keys that edit a second one from it; the second line's
// output is what the keys must give.
TEST_F(DoscmdLineEditing, TemplateAndHistoryKeys) {
  std::string kF1x5, kF1x17;  // F1 copies one character: "ECHO " and "ECHO alpha beta g"
  for (int i = 0; i < 17; ++i) (i < 5 ? kF1x5 : kF1x17) += "\x1bOP";
  kF1x17 = kF1x5 + kF1x17;
  struct {
    const char* name;
    std::string keys;
    const char* output;
  } cases[] = {
      {"F3 xterm", "\x1bOR", "alpha beta gamma"},
      {"F3 linux console", "\x1b[[C", "alpha beta gamma"},
      {"F3 vt220", "\x1b[13~", "alpha beta gamma"},
      {"F1 five times, then typed",
       "\x1bOP\x1bOP\x1bOP\x1bOP\x1bOP"
       "A",
       "A"},
      {"F2 up to a character",
       "\x1bOQg"
       "!",
       "alpha beta !"},
      {"F4 skips, then F3", "\x1bOP\x1bOP\x1bOP\x1bOP\x1bOP\x1bOSb\x1bOR", "beta gamma"},
      {"Up, normal cursor keys", "\x1b[A", "alpha beta gamma"},
      {"Up, application cursor keys", "\x1bOA", "alpha beta gamma"},
      {"Up and Down back to an empty line", "\x1b[A\x1b[BECHO down", "down"},
      {"Left and Backspace", "\x1b[AX\x1b[D\x1b[D\x7f", "alpha beta gamaX"},
      {"Ins inserts, Del deletes", "\x1b[A\x1b[H\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[2~+\x1b[3~",
       "+lpha beta gamma"},
      {"Esc cancels the line",
       "ECHO wrong\x1b"
       "ECHO right",
       "right"},
      {"Right at the end copies the template", "\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C", "al"},
      // F2 and F4 look from the character after the cursor, so the one under it is passed
      {"F2 with the character under the cursor", (kF1x5 + "\x1bOQa!"), "alph!"},
      {"F4 with the character under the cursor", (kF1x5 + "\x1bOSa\x1bOR"), "a beta gamma"},
      {"F2 up to the template's last character", (kF1x17 + "\x1bOQa!"), "alpha beta gamm!"},
      {"F4 up to the template's last character", (kF1x17 + "\x1bOSa\x1bOR"), "alpha beta ga"},
      {"F4 for a character not ahead skips nothing", (kF1x5 + "\x1bOSz\x1bOR"), "alpha beta gamma"},
      {"F4 past the template's end", "\x1bOR\x1bOSa!", "alpha beta gamma!"},
  };
  Pty t(root_);
  ASSERT_NE(t.upTo("A:\\>"), "<timeout>");
  for (auto& c : cases) {
    t.type("ECHO alpha beta gamma\r");
    ASSERT_EQ(t.upTo("\r\n\r\nA:\\>").find("<timeout>"), std::string::npos) << c.name;
    t.type(c.keys + "\r");
    std::string out = t.upTo("\r\n\r\nA:\\>");
    size_t last = out.rfind("\r\n");
    ASSERT_NE(last, std::string::npos) << c.name << ": " << out;
    EXPECT_EQ(out.substr(last + 2), c.output) << c.name << ": " << out;
  }
  t.type("ECHO never\x03");  // Ctrl-C drops the line: "^C" and a new prompt
  EXPECT_EQ(t.upTo("^C\r\nA:\\>").find("<timeout>"), std::string::npos);
  t.type("ECHO after\r");
  EXPECT_EQ(t.upTo("after\r\n\r\nA:\\>").find("never\r\n"), std::string::npos);
  t.type("\x1b[18~");  // F7: the history, numbered
  std::string list = t.upTo("A:\\>");
  EXPECT_NE(list.find("1: ECHO alpha beta gamma\r\n"), std::string::npos) << list;
  t.type("EXIT\r");
}

// DOSKEY's history keeps every line typed but empty ones and a line repeating the one before;
// a line typed again later is a new entry, and Up stops at the oldest.
TEST_F(DoscmdLineEditing, HistoryKeepsRepeatsThatAreNotNextToEachOther) {
  Pty t(root_);
  ASSERT_NE(t.upTo("A:\\>"), "<timeout>");
  for (const char* line : {"ECHO one\r", "\r", "ECHO two\r", "ECHO two\r", "ECHO one\r"}) {
    t.type(line);
    ASSERT_EQ(t.upTo("A:\\>").find("<timeout>"), std::string::npos) << line;
  }
  t.type("\x1b[18~");  // F7
  std::string list = t.upTo("A:\\>");
  EXPECT_NE(list.find("\n1: ECHO one\r\n2: ECHO two\r\n3: ECHO one\r\n"), std::string::npos)
      << list;
  EXPECT_EQ(list.find("4:"), std::string::npos) << list;
  struct {
    const char* keys;
    const char* output;
  } recalls[] = {
      {"\x1b[A", "one"},
      {"\x1b[A\x1b[A", "two"},
      {"\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A", "one"},
      {"\x1b[A\x1b[A\x1b[A\x1b[B", "two"},
  };
  for (auto& r : recalls) {
    t.type(std::string(r.keys) + "\r");
    std::string out = t.upTo("\r\n\r\nA:\\>");
    EXPECT_EQ(out.substr(out.rfind("\r\n") + 2), r.output) << r.keys << ": " << out;
  }
  t.type("EXIT\r");
}

// DOSKEY's other keys: F8 finds the newest line that begins with what was typed (again: the
// next older one), PgUp and PgDn the oldest and the newest, F9 a line by its number, and
// Ctrl-Left and Ctrl-Right move by words.
TEST_F(DoscmdLineEditing, DoskeyKeys) {
  Pty t(root_);
  ASSERT_NE(t.upTo("A:\\>"), "<timeout>");
  for (const char* line : {"ECHO one\r", "ECHO two\r", "ECHO three\r"}) {
    t.type(line);
    ASSERT_EQ(t.upTo("A:\\>").find("<timeout>"), std::string::npos) << line;
  }
  const char* kF8 = "\x1b[19~";
  struct {
    std::string keys;
    const char* output;
  } cases[] = {
      {std::string("ECHO t") + kF8, "three"},          // history: one two three
      {std::string("ECHO t") + kF8 + kF8, "two"},      // one two three two
      {std::string("echo O") + kF8, "one"},            // any case; one two three two one
      {"\x1b[5~", "one"},                              // PgUp: the oldest
      {"\x1b[5~\x1b[B", "two"},                        // and Down from there
      {"\x1b[A\x1b[A\x1b[6~", "two"},                  // PgDn: the newest
      {"\x1b[20~6\r", "two"},                          // F9 6: the newest of six
      {"\x1b[20~3\r", "three"},                        // F9 3
      {"ECHO abc def\x1b[1;5D\x1b[1;5DX", "Xbc def"},  // Ctrl-Left twice
      {"ECHO abc def\x1b[H\x1b[1;5CY", "Ybc def"},     // Home, Ctrl-Right
  };
  for (auto& c : cases) {
    t.type(c.keys + "\r");
    std::string out = t.upTo("\r\n\r\nA:\\>");
    EXPECT_EQ(out.substr(out.rfind("\r\n") + 2), c.output) << c.keys << ": " << out;
  }
  t.type("EXIT\r");
}

// The row of a terminal screen, fed the given output, that starts with text; "" if none.
std::string shownRow(const std::string& output, const std::string& start) {
  platform::Screen screen;
  platform::ChildScreen term(screen, 7, 0, false, [](const char*, size_t) {});
  term.feed(output.data(), output.size());
  term.copyTo(screen);
  std::string found;
  for (int row = 1; row <= platform::kRows; ++row) {
    std::string text;
    for (int col = 1; col <= platform::kCols; ++col)
      text += static_cast<char>(screen.at(row, col).ch);
    if (text.rfind(start, 0) == 0) found = text;
  }
  return found;
}

// A line that reaches the last column, typed and then recalled: its last character stays on
// the screen (an erase sent while the cursor waited at the row's end took it away).
TEST_F(DoscmdLineEditing, ALineThatFillsTheRowKeepsItsLastCharacter) {
  Pty t(root_);
  std::string shown = t.upTo("A:\\>");
  ASSERT_EQ(shown.find("<timeout>"), std::string::npos);
  shown += "A:\\>";
  const std::string line = std::string(75, 'x') + "y";  // with the prompt, 80 columns
  t.type(line + "\r");
  shown += t.upTo("Bad command or file name");
  EXPECT_EQ(shownRow(shown, "A:\\>x"), "A:\\>" + line) << "typed";
  shown += "Bad command or file name";
  shown += t.upTo("A:\\>") + "A:\\>";
  t.type("\x1b[A");  // Up: the line drawn again from the history
  t.type("\x1b[D");  // and one to the left, so that the output has an end to wait for
  shown += t.upTo("\b") + "\b";
  EXPECT_EQ(shownRow(shown, "A:\\>x"), "A:\\>" + line) << "recalled";
  t.type("\x1b\rEXIT\r");
}

TEST_F(DoscmdLineEditing, CtrlCInABatchFileAsksToTerminate) {
  std::ofstream(root_ + "/wait.bat")
      << "@ECHO OFF\r\nSORT\r\nECHO after sort\r\nSORT\r\nECHO end\r\n";
  Pty t(root_);
  ASSERT_NE(t.upTo("A:\\>"), "<timeout>");
  t.type("WAIT\r");
  usleep(300 * 1000);
  t.type("\x03");
  ASSERT_EQ(t.upTo("Terminate batch job (Y/N)?").find("<timeout>"), std::string::npos);
  t.type("n");
  EXPECT_EQ(t.upTo("after sort").find("<timeout>"), std::string::npos);  // N goes on
  usleep(300 * 1000);
  t.type("\x03");
  ASSERT_EQ(t.upTo("Terminate batch job (Y/N)?").find("<timeout>"), std::string::npos);
  t.type("y");
  std::string rest = t.upTo("A:\\>");
  EXPECT_EQ(rest.find("end"), std::string::npos) << rest;  // Y ends the batch file
  // A batch file's log is kept when N lets it go on, and discarded when Y stops it.
  for (const char* answers : {"nn", "ny"}) {
    t.type("WAIT > LOG.TXT\r");
    for (const char* a = answers; *a; ++a) {
      usleep(300 * 1000);
      t.type("\x03");
      ASSERT_EQ(t.upTo("Terminate batch job (Y/N)?").find("<timeout>"), std::string::npos);
      t.type(std::string(1, *a));
    }
    ASSERT_EQ(t.upTo("A:\\>").find("<timeout>"), std::string::npos);
    std::ifstream log(root_ + "/LOG.TXT");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, answers[1] == 'n' ? "after sort\nend\n" : "") << answers;
    EXPECT_EQ(std::filesystem::exists(root_ + "/LOG.TXT"), answers[1] == 'n') << answers;
    std::filesystem::remove(root_ + "/LOG.TXT");
  }
}

TEST_F(DoscmdLineEditing, MorePausesEachScreenful) {
  std::ofstream f(root_ + "/long.txt");
  for (int i = 1; i <= 60; ++i) f << "line " << i << "\n";
  f.close();
  Pty t(root_);
  ASSERT_NE(t.upTo("A:\\>"), "<timeout>");
  t.type("TYPE LONG.TXT| MORE\r");
  std::string page = t.upTo("-- More --");
  EXPECT_NE(page.find("line 24\r\n"), std::string::npos) << page;
  EXPECT_EQ(page.find("line 25"), std::string::npos) << page;
  t.type(" ");
  page = t.upTo("-- More --");
  EXPECT_NE(page.find("line 48\r\n"), std::string::npos) << page;
  t.type("x");
  page = t.upTo("A:\\>");
  EXPECT_NE(page.find("line 60"), std::string::npos) << page;
}

}  // namespace
