// The shared drawing routines: where they draw, their shadows and the colours they leave set.
#include "shell/routines.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace {

using qxtest::Harness;
namespace keys = platform::keys;

struct Routines : ::testing::Test {
  Harness h;
  const shell::Palette& p = h.s.st.pal;
  void expectColours(int fg, int bg) {
    EXPECT_EQ(h.con.foreground(), fg);
    EXPECT_EQ(h.con.background(), bg);
  }
};

TEST_F(Routines, ColoursLeftSet) {
  struct Case {
    const char* name;
    void (*draw)(shell::Session&);
    int fg, bg;
  } cases[] = {
      {"paintBackdrop", shell::paintBackdrop, p.WHITE_FG, p.WHITE_BG},
      {"paintHelpBackdrop", shell::paintHelpBackdrop, p.WHITE_FG, p.WHITE_BG},
      {"drawDialogBox", shell::drawDialogBox, p.LIGHT_CYAN_FG, p.WHITE_BG},
      {"drawTintedBox", shell::drawTintedBox, p.BLACK_FG, p.BLACK_BG},
      {"drawSideTab", shell::drawSideTab, p.BLACK_FG, p.BLACK_BG},
      {"drawTreePanel", shell::drawTreePanel, p.BLACK_FG, p.BLACK_BG},
  };
  for (const auto& c : cases) {
    h.con.setColors(p.RED_FG, p.CYAN);
    c.draw(h.s);
    EXPECT_EQ(h.con.foreground(), c.fg) << c.name;
    EXPECT_EQ(h.con.background(), c.bg) << c.name;
  }
  // The frames draw in the caller's colours and leave them.
  for (auto draw : {shell::drawMenuFrame, shell::drawFilesFrame, shell::clearLowerRows}) {
    h.con.setColors(p.RED_FG, p.CYAN);
    draw(h.s);
    expectColours(p.RED_FG, p.CYAN);
  }
}

TEST_F(Routines, DialogBoxAndShadow) {
  shell::drawDialogBox(h.s);
  EXPECT_EQ(h.text(13, 15, 51), "┌" + shell::repeat("─", 49) + "┐");
  EXPECT_EQ(h.text(20, 15, 51), "│" + std::string(49, ' ') + "│");
  EXPECT_EQ(h.text(21, 15, 51), "└" + shell::repeat("─", 49) + "┘");
  EXPECT_EQ(h.text(13, 14, 1), " ");
  EXPECT_EQ(h.text(14, 14, 1), "▒");
  EXPECT_EQ(h.text(22, 14, 51), shell::repeat("▒", 51));
  EXPECT_EQ(h.cell(22, 14).fg, 0);
  EXPECT_EQ(h.cell(22, 14).bg, 0);
  EXPECT_EQ(h.cell(13, 15).fg, 11);
  EXPECT_EQ(h.cell(13, 15).bg, 7);
}

TEST_F(Routines, FramesAndRows) {
  h.con.setColors(p.MAGENTA_FG, p.LIGHT_BLUE_BG);
  shell::drawFilesFrame(h.s);
  EXPECT_EQ(h.text(13, 2, 78), "╔" + shell::repeat("═", 76) + "╗");
  EXPECT_EQ(h.text(21, 2, 78), "║" + std::string(76, ' ') + "║");
  EXPECT_EQ(h.text(22, 2, 78), "╚" + shell::repeat("═", 76) + "╝");
  EXPECT_EQ(h.cell(14, 40).bg, 1);  // LIGHT_BLUE_BG shows as blue
  shell::drawMenuFrame(h.s);
  EXPECT_EQ(h.text(11, 2, 1), "╔");
  EXPECT_EQ(h.text(12, 79, 1), "║");
  EXPECT_EQ(h.con.screen().cursorRow, 23);
  EXPECT_EQ(h.con.screen().cursorCol, 1);
}

TEST_F(Routines, HelpBackdropKeepsTheEdgesOfTheClear) {
  h.con.setColors(p.WHITE_FG, p.RED_BG);
  shell::paintHelpBackdrop(h.s);
  EXPECT_EQ(h.cell(5, 1).bg, 4);
  EXPECT_EQ(h.cell(5, 80).bg, 4);
  EXPECT_EQ(h.cell(24, 40).bg, 4);
  EXPECT_EQ(h.cell(5, 2).bg, 7);
  EXPECT_EQ(h.cell(23, 79).bg, 7);
}

TEST_F(Routines, SideTabAndTreePanel) {
  shell::drawSideTab(h.s);
  EXPECT_EQ(h.text(17, 1, 33), shell::repeat("─", 31) + "┐ ");
  EXPECT_EQ(h.text(18, 1, 31), std::string(31, ' '));
  EXPECT_EQ(h.text(19, 32, 1), "│");
  EXPECT_EQ(h.text(21, 1, 32), shell::repeat("▒", 32));
  EXPECT_EQ(h.cell(18, 10).bg, 5);  // LIGHT_MAGENTA_BG shows as magenta
  shell::drawTreePanel(h.s);
  EXPECT_EQ(h.text(19, 1, 50), "═══════════════ Sub Directories ═════════════════╝");
  EXPECT_EQ(h.text(1, 50, 1), "║");
  EXPECT_EQ(h.text(20, 1, 49), shell::repeat("▒", 49));
  EXPECT_EQ(h.cell(10, 20).bg, 5);
  EXPECT_EQ(h.cell(10, 50).fg, 1);
}

TEST_F(Routines, ContinueBoxesWaitForAnyKeyAndConsumeIt) {
  for (const std::string& key :
       std::vector<std::string>{"a", "\r", "\x1b", keys::up(), keys::F(10)}) {
    Harness h;
    h.term.keys({key, "next"});
    shell::waitContinue(h.s);
    EXPECT_EQ(h.text(17, 42, 36), "║   Type any key to continue...    ║");
    EXPECT_EQ(h.text(20, 41, 36), shell::repeat("▒", 36));
    EXPECT_EQ(h.cell(17, 46).fg, 14);
    EXPECT_EQ(h.cell(17, 46).bg, 2);
    EXPECT_EQ(h.con.foreground(), 7);
    EXPECT_EQ(h.con.background(), 7);
    EXPECT_EQ(h.con.pollKey(), "next");
  }
  Harness top;
  top.term.keys({"k"});
  shell::waitContinueTop(top.s);
  EXPECT_EQ(top.text(4, 42, 36), "║   Type any key to continue...    ║");
  EXPECT_EQ(top.text(2, 42, 1), "╔");
  EXPECT_EQ(top.text(7, 41, 36), shell::repeat("▒", 36));
  EXPECT_EQ(top.text(8, 41, 1), " ");
}

TEST_F(Routines, ArmedKeyTakesOverTheWait) {
  h.con.armTrap(10);
  h.term.keys({keys::F(10)});
  EXPECT_EQ(h.runOperation([&] { shell::waitContinue(h.s); }), "F10");
}

TEST(MonochromeShadow, IsLightShading) {
  Harness h;
  h.s.st.pal = shell::Palette::monochrome();
  shell::drawDialogBox(h.s);
  EXPECT_EQ(h.cell(22, 20).fg, 0);
  EXPECT_EQ(h.cell(22, 20).bg, 7);
}

}  // namespace
