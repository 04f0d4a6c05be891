// F1 (the help banner and its command), F2 (the three information pages) and F9 (the DOS exit
// and the welcome-back box), as scripted sessions.
#include <gtest/gtest.h>

#include "shell/function_keys.h"
#include "support/fakes.h"

namespace {

using qxtest::Harness;
using shell::repeat;
namespace keys = platform::keys;

const std::string kContinue = "    ....Type any key to continue....";

// The text blank-padded to a width in cells (each code point is one cell).
std::string padded(std::string text, size_t width = 80) {
  size_t cells = 0;
  for (unsigned char c : text) cells += (c & 0xC0) != 0x80;
  if (cells < width) text.append(width - cells, ' ');
  return text;
}

// Where a page's box lies and what its fixed lines say.
struct Page {
  std::vector<std::string> keysAfterF2;
  int top, bottom, continueRow, fg, bg;
  std::string heading;
};

std::vector<Page> pages() {
  return {
      {{}, 3, 20, 22, 4, 7, "                                INFORMATION"},
      {{"x"}, 1, 22, 23, 1, 7, "  Page 2                        INFORMATION"},
      {{"x", " "}, 1, 20, 22, 14, 0, "  Page 3                        INFORMATION"},
  };
}

TEST(Information, PagesAreBoxesOf79Columns) {
  for (const Page& page : pages()) {
    Harness h;
    h.term.keys({"y", keys::F(2)});
    for (const auto& k : page.keysAfterF2) h.term.keys({k});
    h.runProgram();
    std::string at = "page with top " + std::to_string(page.top) + " fg " + std::to_string(page.fg);
    for (int r = 1; r < page.top; ++r) EXPECT_EQ(h.row(r), padded("")) << at;
    EXPECT_EQ(h.row(page.top), padded("╔" + repeat("═", 77) + "╗")) << at;
    EXPECT_EQ(h.text(page.top + 1, 1, 79),
              "║   QUARLEX" + std::string(38, ' ') + "Free to share: MIT License   ║")
        << at;
    EXPECT_EQ(h.row(page.top + 2), padded("╠" + repeat("═", 77) + "╣")) << at;
    EXPECT_EQ(h.row(page.top + 3), padded("║" + padded(page.heading, 77) + "║")) << at;
    EXPECT_EQ(h.row(page.top + 4), padded("║" + std::string(77, ' ') + "║")) << at;
    for (int r = page.top + 5; r < page.bottom; ++r) {
      EXPECT_EQ(h.text(r, 1, 1), "║") << at << " row " << r;
      EXPECT_EQ(h.text(r, 79, 2), "║ ") << at << " row " << r;
    }
    EXPECT_EQ(h.row(page.bottom), padded("╚" + repeat("═", 77) + "╝")) << at;
    EXPECT_EQ(h.row(page.continueRow), padded(kContinue)) << at;
    for (int r = page.continueRow + 1; r <= 25; ++r) EXPECT_EQ(h.row(r), padded("")) << at;
    for (auto [r, c] : {std::pair{page.top, 1}, {page.top + 7, 40}}) {
      EXPECT_EQ(h.cell(r, c).fg, page.fg) << at << " " << r << "," << c;
      EXPECT_EQ(h.cell(r, c).bg, page.bg) << at << " " << r << "," << c;
    }
    EXPECT_EQ(h.cell(25, 80).bg, page.bg) << at;  // the clear's background
  }
}

TEST(Information, TheNoticeSaysHowToShareGetAndContribute) {
  struct Case {
    std::vector<std::string> keys;
    std::vector<std::string> words;
  } cases[] = {
      {{}, {"MIT License", "LICENSE file", "no warranty"}},
      {{"x"}, {"the QUARLEX project's repository", "its issue tracker", "The QUARLEX project"}},
      {{"x", "x"},
       {"issue tracker", "contribute", "ncurses", "libvterm", "utf8proc", "ICU", "RE2", "README"}},
  };
  for (const auto& c : cases) {
    Harness h;
    h.term.keys({"y", keys::F(2)});
    for (const auto& k : c.keys) h.term.keys({k});
    h.runProgram();
    std::string screen;
    for (int r = 1; r <= 25; ++r) screen += h.row(r);
    for (const auto& word : c.words) EXPECT_NE(screen.find(word), std::string::npos) << word;
  }
}

TEST(Information, ThirdPageIsBlackInBothColourSets) {
  for (std::string monitor : {"y", "n"}) {
    Harness h;
    h.term.keys({monitor, keys::F(2), "x", "x"});
    h.runProgram();
    EXPECT_EQ(h.text(4, 4, 6), "Page 3") << monitor;
    EXPECT_EQ(h.cell(12, 40).bg, 0) << monitor;
    EXPECT_EQ(h.cell(12, 40).fg, 14) << monitor;
    EXPECT_EQ(h.con.border(), h.s.pal().BLUE_BG) << monitor;
  }
}

TEST(Information, KeysWhileThePagesShow) {
  Harness again, quit, done;
  again.term.keys({"y", keys::F(2), keys::F(2), "x"});  // the second F2 is held back
  quit.term.keys({"y", keys::F(2), "x", keys::F(10)});
  done.term.keys({"y", keys::F(2), "x", "x", "x"});
  for (Harness* h : {&again, &quit, &done}) h->runProgram();
  EXPECT_EQ(again.text(4, 4, 6), "Page 2");
  EXPECT_EQ(quit.text(16, 22, 33), "Do you really wish to quit? (Y/N)");
  EXPECT_EQ(done.text(11, 35, 9), "Main Menu");
}

// Page 2 names the version this build is, the one quarlex --version prints.
TEST(Information, PageTwoNamesThisBuildsVersion) {
  Harness h;
  h.term.keys({"y", keys::F(2), "x"});
  h.runProgram();
  std::string page;
  for (int r = 1; r <= 25; ++r) page += h.row(r) + "\n";
  EXPECT_NE(page.find("This copy is version"), std::string::npos) << page;
  EXPECT_NE(page.find("║  " QX_VERSION " (what quarlex --version"), std::string::npos) << page;
  EXPECT_EQ(page.find("2.0b"), std::string::npos) << page;
  EXPECT_NE(page.find("issue tracker: name the"), std::string::npos) << page;
}

TEST(Help, BannerThenTheHelpProgramThenTheKeyWait) {
  Harness h;
  h.term.keys({"y", keys::F(1)});
  h.runProgram();
  EXPECT_EQ(h.runner.lines.back(), "QXAID");
  const platform::Screen& atRun = h.runner.screensAtRun.back();
  EXPECT_EQ(atRun.at(11, 23).ch, U'L');
  EXPECT_EQ(atRun.at(11, 23).fg, 4);  // RED_FG on WHITE_BG
  EXPECT_EQ(atRun.at(11, 23).bg, 7);
  EXPECT_EQ(h.text(11, 23, 39), "L O A D I N G   Q U A R L E X   H E L P");
  EXPECT_EQ(h.text(17, 42, 36), "║   Type any key to continue...    ║");
  // Started from the file menu, it still ends in the main menu.
  Harness fromFileMenu;
  fromFileMenu.s.st.f5 = shell::F5Variant::FileMenu;
  fromFileMenu.term.keys({"x"});
  EXPECT_EQ(fromFileMenu.runOperation([&] { shell::showHelp(fromFileMenu.s); }), "enterMainMenu");
}

TEST(DosExit, NoticeBeforeLeaving) {
  Harness h;
  h.term.keys({"y", keys::F(9)});
  h.runProgram();
  EXPECT_EQ(h.text(15, 17, 21), "TEMPORARY EXIT TO DOS");
  EXPECT_EQ(h.text(18, 17, 21), "(When ready to return");
  EXPECT_EQ(h.text(19, 17, 24), "to QUARLEX, type 'EXIT')");
  EXPECT_EQ(h.cell(15, 17).fg, 4);  // RED_FG on LIGHT_CYAN_BG
  EXPECT_EQ(h.cell(15, 17).bg, 3);
  EXPECT_EQ(h.text(17, 42, 36), "║   Type any key to continue...    ║");
  EXPECT_EQ(h.runner.lines.size(), 4u);  // nothing runs before the key
}

// What the processor left stays on the screen, under the welcome-back box.
TEST(DosExit, WelcomeBackOverWhatTheProcessorLeft) {
  Harness h, back;
  for (Harness* x : {&h, &back}) {
    x->runner.output = [](const std::string&, platform::Screen& screen) {
      qxtest::childWrite(screen, "C:\\>ECHO hello\nhello\n\nC:\\>EXIT\n");
    };
    x->term.keys({"y", keys::F(9), "x"});
  }
  back.term.keys({"x"});
  h.runProgram();
  back.runProgram();
  EXPECT_EQ(h.runner.lines.back(), "");  // the processor itself, interactive
  const platform::Screen& atRun = h.runner.screensAtRun.back();
  EXPECT_EQ(atRun.border, 0);
  EXPECT_EQ(atRun.at(1, 1).fg, 7);
  EXPECT_EQ(atRun.at(1, 1).bg, 0);
  EXPECT_EQ(atRun.at(15, 17).ch, U' ');  // the notice box is gone
  EXPECT_EQ(atRun.cursorRow, 4);
  EXPECT_EQ(h.row(1), padded("QUARLEX has temporarily transfered control to DOS."));
  EXPECT_EQ(h.row(3), padded("Remember, type 'EXIT' to return to QUARLEX."));
  EXPECT_EQ(h.row(4), padded("C:\\>ECHO hello"));
  EXPECT_EQ(h.row(5), padded("hello"));
  EXPECT_EQ(h.text(8, 15, 51), "┌" + repeat("─", 49) + "┐");
  EXPECT_EQ(h.text(12, 15, 51), "│" + std::string(49, ' ') + "│");
  EXPECT_EQ(h.text(11, 26, 23), "W E L C O M E   B A C K");
  EXPECT_EQ(h.text(13, 30, 19), "T O   Q U A R L E X");
  EXPECT_EQ(h.cell(8, 15).fg, 1);  // BLUE_FG on RED_BG
  EXPECT_EQ(h.cell(8, 15).bg, 4);
  EXPECT_EQ(h.cell(11, 26).fg, 7);  // WHITE_FG, the background still RED_BG
  EXPECT_EQ(h.cell(11, 26).bg, 4);
  EXPECT_EQ(h.text(17, 42, 36), "║   Type any key to continue...    ║");
  EXPECT_EQ(back.text(11, 35, 9), "Main Menu");
  EXPECT_EQ(back.con.border(), 1);
}

}  // namespace
