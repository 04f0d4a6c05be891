// The console services: text output, line input, delays, beeps, traps and failures.
#include "console/console.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace {

using qxtest::Harness;
namespace keys = platform::keys;

TEST(PutText, WrapsWholeTextsAndContinuesLongOnes) {
  Harness h;
  h.con.moveCursor(3, 75);
  h.con.putText("abcdefg", false);  // does not fit in columns 75-80: starts on the next row
  EXPECT_EQ(h.text(4, 1, 7), "abcdefg");
  EXPECT_EQ(h.text(3, 75, 6), "      ");
  h.con.moveCursor(6, 1);
  h.con.putText(std::string(85, 'x'), true);  // longer than a row: continues at column 1
  EXPECT_EQ(h.text(7, 1, 6), "xxxxx ");
  EXPECT_EQ(h.con.screen().cursorRow, 8);
}

TEST(PutText, FullRowThenLineEndIsOneRow) {
  Harness h;
  h.con.moveCursor(5, 1);
  h.con.putText(std::string(80, '='), true);
  EXPECT_EQ(h.con.screen().cursorRow, 6);
  EXPECT_EQ(h.con.screen().cursorCol, 1);
}

TEST(PutText, LineEndOnTheLastRowScrolls) {
  Harness h;
  h.con.moveCursor(2, 1);
  h.con.putText("second", true);
  h.con.moveCursor(25, 1);
  h.con.putText("bottom", true);
  EXPECT_EQ(h.text(1, 1, 6), "second");
  EXPECT_EQ(h.text(24, 1, 6), "bottom");
  EXPECT_EQ(h.con.screen().cursorRow, 25);
}

TEST(PutText, ColoursAndBlinkReachTheCells) {
  Harness h;
  h.con.setColors(28, 9);  // blinking light red on a background that shows as blue
  h.con.moveCursor(1, 1);
  h.con.putText("A", false);
  const auto& c = h.cell(1, 1);
  EXPECT_EQ(c.fg, 12);
  EXPECT_TRUE(c.blink);
  EXPECT_EQ(c.bg, 1);
  h.con.putText("\x1b", false);  // Esc is shown, not acted on
  EXPECT_EQ(h.cell(1, 2).ch, U'\x1b');
}

TEST(AdvanceToZone, MovesToNextZoneOrEndsTheLine) {
  Harness h;
  struct Case {
    int col, expectRow, expectCol;
  } cases[] = {{1, 1, 15}, {15, 1, 29}, {27, 1, 29}, {43, 1, 57}, {57, 2, 1}, {70, 2, 1}};
  for (const auto& c : cases) {
    h.con.moveCursor(1, c.col);
    h.con.advanceToZone();
    EXPECT_EQ(h.con.screen().cursorRow, c.expectRow) << "from column " << c.col;
    EXPECT_EQ(h.con.screen().cursorCol, c.expectCol) << "from column " << c.col;
  }
}

TEST(Arguments, OutOfRangeIsFailureFive) {
  Harness h;
  auto failure = [](auto f) {
    try {
      f();
    } catch (const console::Failure& e) {
      return e.number;
    }
    return 0;
  };
  EXPECT_EQ(failure([&] { h.con.moveCursor(26, 1); }), 5);
  EXPECT_EQ(failure([&] { h.con.moveCursor(1, 81); }), 5);
  EXPECT_EQ(failure([&] { h.con.moveCursor(0, 1); }), 5);
  EXPECT_EQ(failure([&] { h.con.setColors(32); }), 5);
  EXPECT_EQ(failure([&] { h.con.setColors(1, 16); }), 5);
  EXPECT_EQ(failure([&] { h.con.beep(-1); }), 5);
  EXPECT_EQ(failure([&] { h.con.setColors(31, 15, 15); }), 0);
}

TEST(InputField, AnswerRules) {
  struct Case {
    std::vector<std::string> keys;
    std::string answer;
  } cases[] = {
      {{"a", "b", "\x1b", "\r"}, ""},                             // Esc erases, then Enter: empty
      {{"a", ",", "b", "\r"}, "a"},                               // cut at the comma
      {{" ", " ", "\"", "x", ",", "y", "\"", "z", "\r"}, "x,y"},  // quoted field
      {{" ", "a", " ", " ", "\r"}, "a  "},    // leading blanks skipped, trailing kept
      {{"a", "b", "\b", "c", "\r"}, "ac"},    // backspace
      {{"a", "b", keys::left(), "\r"}, "a"},  // left arrow deletes too
      {{"a", keys::up(), "\t", "\r"}, "a"},   // other keys ignored
      {{"\"", "q", "\r"}, "q"},               // an unclosed quote runs to the end
  };
  for (const auto& c : cases) {
    Harness h;
    for (const auto& k : c.keys) h.term.keys({k});
    h.con.moveCursor(10, 5);
    EXPECT_EQ(h.con.inputField("Name: "), c.answer);
  }
}

TEST(InputField, EchoAndCursor) {
  Harness h;
  h.term.keys({"a", "b", "c", "\b", "\r"});
  h.con.moveCursor(10, 5);
  h.con.inputField("Name: ");
  EXPECT_EQ(h.text(10, 5, 9), "Name: ab ");
  EXPECT_EQ(h.con.screen().cursorRow, 11);
  EXPECT_EQ(h.con.screen().cursorCol, 1);
}

TEST(InputField, LimitOf255Characters) {
  Harness h;
  for (int i = 0; i < 300; ++i) h.term.keys({"x"});
  h.term.keys({"\r"});
  h.con.moveCursor(1, 1);
  EXPECT_EQ(h.con.inputField("").size(), 255u);
}

// Names beyond ASCII are typed as they are; the answer rule and the bound stay, counted in
// characters; a wide character takes two cells and goes back out with one Backspace.
TEST(InputField, TakesEveryPrintableCharacter) {
  struct Case {
    std::vector<std::string> keys;
    std::string answer;
  } cases[] = {
      {{"k", "\xc3\xb6", "l", "n", ".", "t", "x", "t", "\r"}, "k\xc3\xb6ln.txt"},
      {{"\xe4\xb8\xad", "\xe6\x96\x87", "\b", "\r"}, "\xe4\xb8\xad"},
      {{"\xc3\xa9", ",", "x", "\r"}, "\xc3\xa9"},      // the first field rule as before
      {{"\xc3\xa9", "\x1b", "a", "\r"}, "a"},          // Esc erases them too
      {{"\xc2\x85", "\xe2\x80\x8b", "a", "\r"}, "a"},  // a C1 control, a zero-width space
  };
  for (const auto& c : cases) {
    Harness h;
    for (const auto& k : c.keys) h.term.keys({k});
    h.con.moveCursor(10, 5);
    EXPECT_EQ(h.con.inputField("Name: "), c.answer);
  }
}

TEST(InputField, WideCharactersTakeTwoCellsAndTheBoundCountsCharacters) {
  Harness h;
  h.term.keys({"a", "\xe4\xb8\xad", "b", "\xe4\xb8\xad", "\b", "\r"});
  h.con.moveCursor(10, 1);
  EXPECT_EQ(h.con.inputField(""),
            "a\xe4\xb8\xad"
            "b");
  EXPECT_EQ(h.cell(10, 2).ch, U'\u4e2d');
  EXPECT_EQ(h.cell(10, 3).ch, platform::kWideTail);
  EXPECT_EQ(h.cell(10, 4).ch, U'b');
  EXPECT_EQ(h.cell(10, 5).ch, U' ') << "Backspace took both cells back";
  EXPECT_EQ(h.cell(10, 6).ch, U' ');

  Harness full;
  for (int i = 0; i < 300; ++i) full.term.keys({"\xc3\xb6"});
  full.term.keys({"\r"});
  full.con.moveCursor(1, 1);
  EXPECT_EQ(full.con.inputField("").size(), 255u * 2) << "255 characters of two bytes";
}

TEST(Delay, TickCounts) {
  EXPECT_EQ(console::delayTicks(0.5), 9u);
  EXPECT_EQ(console::delayTicks(1), 18u);
  EXPECT_EQ(console::delayTicks(2), 36u);
  EXPECT_EQ(console::delayTicks(0), 0u);
  Harness h;
  h.con.delaySeconds(0.5);
  EXPECT_EQ(h.clock.ticks(), 9u);
}

TEST(Delay, KeysTypedMeanwhileStayWaiting) {
  Harness h;
  h.term.keys({"k"});
  h.con.delaySeconds(1);
  EXPECT_EQ(h.con.pollKey(), "k");
}

TEST(Beep, CountsAndTime) {
  Harness h;
  h.con.beep(0);
  EXPECT_EQ(h.term.beeps, 0);
  EXPECT_EQ(h.clock.ticks(), 0u);
  h.con.beep(2);
  EXPECT_EQ(h.term.beeps, 2);
  EXPECT_EQ(h.clock.ticks(), 16u);
}

TEST(Traps, ArmedKeyNeverReachesReadersAndFiresAtTheRightPoint) {
  // pollKey: at once.
  {
    Harness h;
    h.con.armTrap(10);
    h.term.keys({keys::F(10)});
    EXPECT_EQ(h.runOperation([&] { h.con.pollKey(); }), "F10");
  }
  // inputField: only when Enter ends the line, and the key is not in the line.
  {
    Harness h;
    h.con.armTrap(10);
    h.term.keys({"a", keys::F(10), "b", "\r"});
    h.con.moveCursor(5, 1);
    EXPECT_EQ(h.runOperation([&] { h.con.inputField("? "); }), "F10");
    EXPECT_EQ(h.text(5, 1, 5), "? ab ");
  }
  // delaySeconds: at the next tick.
  {
    Harness h;
    h.con.armTrap(2);
    h.term.pause(3);
    h.term.keys({keys::F(2)});
    EXPECT_EQ(h.runOperation([&] { h.con.delaySeconds(2); }), "F2");
    EXPECT_EQ(h.clock.ticks(), 3u);  // the tick on which the press arrived
  }
  // A disarmed key is an ordinary two-character key string.
  {
    Harness h;
    h.term.keys({keys::F(10)});
    EXPECT_EQ(h.con.waitKey(), keys::F(10));
  }
}

TEST(Traps, RunningKeyIsHeldBackAndDisarmForgetsIt) {
  Harness h;
  h.con.armTrap(2);
  h.term.keys({keys::F(2)});
  EXPECT_EQ(h.runOperation([&] { h.con.pollKey(); }), "F2");
  h.term.keys({keys::F(2), "x"});  // a second F2 while its operation runs does nothing
  EXPECT_EQ(h.con.waitKey(), "x");
  h.con.disarmTrap(2);
  h.con.armTrap(2);
  h.term.keys({keys::F(2)});
  EXPECT_EQ(h.runOperation([&] { h.con.pollKey(); }), "F2");
}

TEST(Traps, KeyBeforeTheTrapIsReadFirst) {
  Harness h;
  h.con.armTrap(10);
  h.term.keys({"x", keys::F(10)});
  EXPECT_EQ(h.con.pollKey(), "x");
  EXPECT_EQ(h.runOperation([&] { h.con.pollKey(); }), "F10");
}

TEST(Traps, DelayKeepsOrdinaryKeysAndActsOnTheTrap) {
  Harness h;
  h.con.armTrap(10);
  h.term.keys({"x", keys::F(10)});
  EXPECT_EQ(h.runOperation([&] { h.con.delaySeconds(1); }), "F10");
  h.con.disarmTrap(10);
  EXPECT_EQ(h.con.pollKey(), "x");
}

TEST(Upper, OnlyAsciiLetters) {
  EXPECT_EQ(console::upperCase("ab,zé1"), "AB,Zé1");
}

TEST(RunCommand, ComspecAndInteractiveLine) {
  Harness h;
  h.con.runCommand("TYPE A.TXT");
  h.con.runCommand("");
  ASSERT_EQ(h.runner.lines.size(), 2u);
  EXPECT_EQ(h.runner.lines[0], "TYPE A.TXT");
  EXPECT_EQ(h.runner.lines[1], "");
}

// A command that prints nothing for a while must not leave the working screen unseen.
TEST(RunCommand, TheScreenIsOnTheTerminalBeforeTheCommandStarts) {
  struct Terminal : qxtest::FakeTerminal {
    using FakeTerminal::FakeTerminal;
    void present(const platform::Screen& s) override { shown = s; }
    std::optional<platform::Screen> shown;
  };
  struct Runner : platform::CommandRunner {
    Terminal* term = nullptr;
    bool sawScreen = false;
    platform::RunError run(const std::vector<std::string>&, platform::Screen& screen, uint8_t,
                           uint8_t, bool, platform::Terminal&) override {
      sawScreen = term->shown && term->shown->cells == screen.cells;
      return platform::RunError::None;
    }
  };
  setenv("COMSPEC", "/bin/true", 1);
  qxtest::FakeClock clock;
  Terminal term(clock);
  Runner runner;
  runner.term = &term;
  console::Console con(term, clock, runner);
  con.moveCursor(12, 30);
  con.putText(" PRINTING ");
  con.runCommand("FOLIOX BIG.TXT >PRN");
  EXPECT_TRUE(runner.sawScreen);
}

TEST(RunCommand, MissingProcessorIsFailure) {
  Harness h;
  h.runner.result = platform::RunError::NotFound;
  try {
    h.con.runCommand("X");
    FAIL();
  } catch (const console::Failure& f) {
    EXPECT_EQ(f.number, 53);
  }
}

TEST(Clock, DateAndTimeFormats) {
  Harness h;
  EXPECT_EQ(h.con.readDate(), "03-27-2026");
  EXPECT_EQ(h.con.readTime(), "14:05:00");
}

}  // namespace
