// The emulated child screen without a child: preloading, colours read back, keys encoded.
#include "platform/child_screen.h"

#include <gtest/gtest.h>

#include "dosfs/cp437.h"
#include "fake_terminal.h"
#include "platform/keys.h"

namespace platform {
namespace {

using testing::blankScreen;
using testing::putAt;
using testing::rowText;

struct Sink {
  std::string bytes;
  ChildScreen::Output output() {
    return [this](const char* b, size_t n) { bytes.append(b, n); };
  }
};

Screen copyOf(const ChildScreen& cs, Screen base = Screen{}) {
  cs.copyTo(base);
  return base;
}

void feed(ChildScreen& cs, const std::string& s) {
  cs.feed(s.data(), s.size());
}

TEST(ChildScreen, PreloadKeepsEveryGlyphColourBlinkAndTheCursor) {
  Screen s;
  for (int i = 0; i < kRows * kCols; ++i) {
    Cell& c = s.cells[i / kCols][i % kCols];
    c.ch = dosfs::kCp437[i % 256] == 0 ? U' ' : dosfs::kCp437[i % 256];
    c.fg = static_cast<uint8_t>(i % 16);
    c.bg = static_cast<uint8_t>((i / 16) % 8);
    c.blink = (i / 128) % 2 == 1;
  }
  s.cursorRow = 25;
  s.cursorCol = 80;
  Sink sink;
  ChildScreen cs(s, 14, 1, false, sink.output());
  Screen back = copyOf(cs);
  for (int i = 0; i < kRows * kCols; ++i) {
    const Cell &want = s.cells[i / kCols][i % kCols], &got = back.cells[i / kCols][i % kCols];
    ASSERT_EQ(got, want) << "cell " << i << " (glyph U+" << std::hex << uint32_t(want.ch) << ")";
  }
  EXPECT_EQ(back.cursorRow, 25);
  EXPECT_EQ(back.cursorCol, 80);
  EXPECT_FALSE(cs.takeChanged()) << "loading is not the child's change";
  EXPECT_TRUE(sink.bytes.empty());
}

TEST(ChildScreen, PreloadTurnsCharactersNotOneColumnWideIntoQuestionMarks) {
  Screen s = blankScreen(7, 0);
  s.at(1, 1).ch = U'\u4E2D';  // wide
  s.at(1, 2).ch = U'X';
  s.at(2, 1).ch = U'\u0301';  // combining
  s.at(2, 2).ch = U'Y';
  s.at(3, 1).ch = U'\u0085';  // a C1 control
  s.at(3, 2).ch = U'Z';
  Sink sink;
  ChildScreen cs(s, 7, 0, false, sink.output());
  Screen back = copyOf(cs);
  EXPECT_EQ(rowText(back, 1), "?X");
  EXPECT_EQ(rowText(back, 2), "?Y");
  EXPECT_EQ(rowText(back, 3), "?Z");
}

TEST(ChildScreen, ResetsAndClearsFallBackToTheCurrentColours) {
  Screen s = blankScreen(7, 0);
  putAt(s, 1, 1, "keep", 15, 4);
  s.cursorRow = 3;
  s.cursorCol = 5;
  Sink sink;
  ChildScreen cs(s, 14, 1, true, sink.output());
  feed(cs, "a\x1b[31mb\x1b[0mc\x1b[1;32md\x1b[7me\x1b[0;38;2;250;250;80mf");
  Screen back = copyOf(cs);
  EXPECT_EQ(rowText(back, 1), "keep");
  EXPECT_EQ(back.at(1, 1), (Cell{U'k', 15, 4, false}));
  EXPECT_EQ(back.at(3, 5), (Cell{U'a', 14, 1, true})) << "pen starts as the current colours";
  EXPECT_EQ(back.at(3, 6), (Cell{U'b', 4, 1, true})) << "ANSI red is DOS 4";
  EXPECT_EQ(back.at(3, 7), (Cell{U'c', 14, 1, false})) << "a reset gives our colours back";
  EXPECT_EQ(back.at(3, 8), (Cell{U'd', 10, 1, false})) << "bold green shows bright";
  EXPECT_EQ(back.at(3, 9), (Cell{U'e', 1, 2, false})) << "reverse swaps";
  EXPECT_EQ(back.at(3, 10).fg, 14) << "RGB takes the nearest DOS colour";
  EXPECT_TRUE(cs.takeChanged());
  feed(cs, "\x1b[0m\x1b[2J\x1b[H");
  back = copyOf(cs);
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c)
      ASSERT_EQ(back.at(r, c), (Cell{U' ', 14, 1, false})) << r << "," << c;
  EXPECT_EQ(back.cursorRow, 1);
  EXPECT_EQ(back.cursorCol, 1);
}

TEST(ChildScreen, LeavingTheAlternateScreenBringsTheStartingScreenBack) {
  Screen s = blankScreen(7, 0);
  putAt(s, 10, 1, "under the pager", 7, 0);
  Sink sink;
  ChildScreen cs(s, 7, 0, false, sink.output());
  feed(cs, "\x1b[?1049h\x1b[2J\x1b[HFULL SCREEN");
  EXPECT_EQ(rowText(copyOf(cs), 1), "FULL SCREEN");
  feed(cs, "\x1b[?1049l");
  Screen back = copyOf(cs);
  EXPECT_EQ(rowText(back, 10), "under the pager");
  EXPECT_EQ(rowText(back, 1), "");
}

TEST(ChildScreen, AnswersQueriesAndSurvivesOneHugeWrite) {
  Screen s = blankScreen(7, 0);
  s.cursorRow = 4;
  s.cursorCol = 9;
  Sink sink;
  ChildScreen cs(s, 7, 0, false, sink.output());
  feed(cs, "\x1b[6n");
  EXPECT_EQ(sink.bytes, "\x1b[4;9R");
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "line " + std::to_string(i) + "\r\n";
  feed(cs, big);  // about 450 KiB in one call
  EXPECT_EQ(rowText(copyOf(cs), 24), "line 39999");
}

TEST(ChildScreen, EncodesDosKeysTheWayAnXtermSendsThem) {
  using keys::extended;
  struct {
    std::string key, bytes;
  } cases[] = {
      {keys::F(1), "\x1bOP"},
      {keys::F(4), "\x1bOS"},
      {keys::F(5), "\x1b[15~"},
      {keys::F(10), "\x1b[21~"},
      {keys::up(), "\x1b[A"},
      {keys::down(), "\x1b[B"},
      {keys::right(), "\x1b[C"},
      {keys::left(), "\x1b[D"},
      {keys::home(), "\x1b[H"},
      {keys::end(), "\x1b[F"},
      {keys::pgUp(), "\x1b[5~"},
      {keys::pgDn(), "\x1b[6~"},
      {extended(82), "\x1b[2~"},
      {extended(83), "\x1b[3~"},
      {extended(15), "\x1b[Z"},
      {extended(3), std::string(1, '\0')},
      {"\r", "\r"},
      {"\b", "\x7f"},
      {"\t", "\t"},
      {"\x1b", "\x1b"},
      {"\x03", "\x03"},
      {"\x13", "\x13"},
      {"\x11", "\x11"},
      {"a", "a"},
      {"\x82", "\xc3\xa9"},
      {"\xc9", "\xe2\x95\x94"},
      {extended(99), ""},
  };
  for (const auto& c : cases) {
    Sink sink;
    ChildScreen cs(blankScreen(7, 0), 7, 0, false, sink.output());
    cs.sendKey(c.key);
    EXPECT_EQ(sink.bytes, c.bytes) << "key of " << c.key.size() << " bytes, last "
                                   << int(static_cast<unsigned char>(c.key.back()));
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A pager that hides the cursor must not leave a block over its key line.
TEST(ChildScreen, FollowsTheChildsCursorVisibilityAndShape) {
  Screen s = testing::blankScreen(7, 0);
  ChildScreen cs(s, 7, 0, false, [](const char*, size_t) {});
  using Shape = Screen::CursorShape;
  struct {
    const char* bytes;
    bool visible;
    Shape shape;
  } steps[] = {
      {"", true, Shape::Default},           {"\x1b[?25l", false, Shape::Default},
      {"\x1b[2 q", false, Shape::Block},    {"\x1b[?25h", true, Shape::Block},
      {"\x1b[4 q", true, Shape::Underline}, {"\x1b[6 q", true, Shape::Bar},
  };
  for (const auto& step : steps) {
    std::string b = step.bytes;
    cs.feed(b.data(), b.size());
    Screen out = s;
    cs.copyTo(out);
    EXPECT_EQ(out.cursorVisible, step.visible) << "after ESC" << b.substr(b.empty() ? 0 : 1);
    EXPECT_TRUE(out.cursorShape == step.shape) << "after ESC" << b.substr(b.empty() ? 0 : 1);
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A typed name with a wide character: two cells on the real terminal, in the child's preload
// and back.
TEST(ChildScreen, WideCharactersKeepTheirTwoCells) {
  Screen s = testing::blankScreen(7, 0);
  s.at(3, 1).ch = U'\u4e2d';
  s.at(3, 2).ch = kWideTail;
  s.at(3, 3).ch = U'x';
  ChildScreen cs(s, 7, 0, false, [](const char*, size_t) {});
  Screen out = testing::blankScreen(7, 0);
  cs.copyTo(out);
  EXPECT_EQ(out.at(3, 1).ch, U'\u4e2d');
  EXPECT_EQ(out.at(3, 2).ch, kWideTail);
  EXPECT_EQ(out.at(3, 3).ch, U'x');
}

}  // namespace
}  // namespace platform
