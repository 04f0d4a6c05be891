// The renderer's placement, frame comparison and colour plan.
#include "platform/render.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PlaceScreen, CentresOnLargerTerminalsAndRefusesSmallerOnes) {
  struct {
    int rows, cols;
    bool fits;
    int top, left;
  } cases[] = {{25, 80, true, 0, 0},  {30, 100, true, 2, 10}, {26, 81, true, 0, 0},
               {24, 80, false, 0, 0}, {25, 79, false, 0, 0},  {60, 200, true, 17, 60}};
  for (const auto& c : cases) {
    Placement p = placeScreen(c.rows, c.cols);
    EXPECT_EQ(p.fits, c.fits) << c.rows << "x" << c.cols;
    if (c.fits) {
      EXPECT_EQ(p.top, c.top) << c.rows << "x" << c.cols;
      EXPECT_EQ(p.left, c.left) << c.rows << "x" << c.cols;
    }
  }
}

TEST(ChangedCells, ListsEveryCellFirstThenOnlyTheDifferences) {
  Screen a;
  EXPECT_EQ(changedCells(nullptr, a).size(), static_cast<size_t>(kRows * kCols));
  Screen b = a;
  EXPECT_TRUE(changedCells(&a, b).empty());
  b.at(1, 1).ch = U'X';
  b.at(12, 40).fg = 14;
  b.at(25, 80).bg = 1;
  b.at(3, 3).blink = true;
  b.cursorRow = 10;  // the cursor and border are not cells
  b.border = 4;
  std::vector<int> expected = {0, 2 * kCols + 2, 11 * kCols + 39, 24 * kCols + 79};
  EXPECT_EQ(changedCells(&a, b), expected);
}

TEST(ColorPlan, SixteenColourTerminalsGetOnePairPerAttributeAndBorders) {
  ColorPlan plan(256, 65536);
  ASSERT_EQ(plan.pairs().size(), 128u + 16u);
  for (const PairDef& p : plan.pairs()) {
    EXPECT_GT(p.pair, 0);
    EXPECT_LT(p.pair, 256);
  }
  CellStyle yellowOnBlue = plan.cellStyle(14, 1, true);
  const PairDef& def = plan.pairs()[yellowOnBlue.pair - 1];
  EXPECT_EQ(def.fg, 227);  // #FFFF5F, the cube's nearest to DOS yellow #FFFF55
  EXPECT_EQ(def.bg, 19);   // #0000AF for DOS blue #0000AA
  EXPECT_FALSE(yellowOnBlue.bold);
  EXPECT_TRUE(yellowOnBlue.blink);
  // A bright border colour has a pair of its own.
  CellStyle border = plan.borderStyle(9);
  auto it = std::find_if(plan.pairs().begin(), plan.pairs().end(),
                         [&](const PairDef& p) { return p.pair == border.pair; });
  ASSERT_NE(it, plan.pairs().end());
  EXPECT_EQ(it->bg, 63);  // #5F5FFF for DOS light blue #5555FF
}

// Sixteen colours only: the ANSI colours, in the terminal's own shades.
TEST(ColorPlan, DosPaletteOnTwoHundredFiftySixColoursAndAnsiOnSixteen) {
  struct {
    int dos, on256, on16;
  } cases[] = {{6, 130, 3}, {7, 248, 7}, {8, 240, 8}, {0, 16, 0}, {15, 231, 15}, {4, 124, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(terminalColor(c.dos, 256), c.on256) << "DOS colour " << c.dos;
    EXPECT_EQ(terminalColor(c.dos, 16), c.on16) << "DOS colour " << c.dos;
  }
  ColorPlan sixteen(16, 256);
  EXPECT_EQ(sixteen.pairs()[sixteen.cellStyle(6, 0, false).pair - 1].fg, 3);
}

TEST(ColorPlan, EightColourTerminalsDrawTheBrightHalfBold) {
  ColorPlan plan(8, 64);
  EXPECT_EQ(plan.pairs().size(), 63u);         // pair 0 is white on black
  CellStyle s = plan.cellStyle(12, 1, false);  // light red on blue
  EXPECT_TRUE(s.bold);
  bool found = false;
  for (const PairDef& p : plan.pairs())
    if (p.pair == s.pair) found = p.fg == 1 && p.bg == 4;
  EXPECT_TRUE(found);
  EXPECT_EQ(plan.cellStyle(7, 0, false).pair, 0);
  EXPECT_NE(plan.cellStyle(0, 0, false).pair, 0);  // black on black is not the default pair
  EXPECT_EQ(plan.borderStyle(9), plan.cellStyle(7, 1, false));
}

TEST(ColorPlan, MonochromeTerminalsUseReverseAndBold) {
  ColorPlan plan(0, 0);
  EXPECT_TRUE(plan.pairs().empty());
  EXPECT_EQ(plan.cellStyle(0, 7, false), (CellStyle{0, false, false, true}));
  EXPECT_EQ(plan.cellStyle(15, 0, true), (CellStyle{0, true, true, false}));
}

}  // namespace
}  // namespace platform
