// The guard between a child's output and the emulator: what passes untouched, what is defused,
// and that a sequence split anywhere between writes comes out the same.
#include "platform/output_guard.h"

#include <gtest/gtest.h>

#include "fake_terminal.h"
#include "platform/child_screen.h"

namespace platform {
namespace {

std::string guarded(const std::string& in, size_t piece = 0) {
  OutputGuard g;
  std::string out;
  if (piece == 0) piece = in.size() + 1;
  for (size_t i = 0; i < in.size(); i += piece)
    g.filter(in.data() + i, std::min(piece, in.size() - i), out);
  return out;
}

std::string params(int n) {
  std::string s = "\x1b[";
  for (int i = 0; i < n; ++i) s += i ? ";1" : "1";
  return s + "m";
}

TEST(OutputGuard, PassesOrdinaryOutputAndDefusesWhatTheEmulatorCannotTake) {
  const std::string longOsc = "\x1b]0;" + std::string(5 * 1024 * 1024, 'x');
  struct {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"text, UTF-8 and controls", "In the beginning \xc3\xa9\xe2\x95\x94\r\n\t\b\a",
       "In the beginning \xc3\xa9\xe2\x95\x94\r\n\t\b\a"},
      {"common sequences",
       "\x1b[?1049h\x1b[2J\x1b[0;38;5;14;48;5;1m\x1b(B\x1b"
       "7\x1b[6n",
       "\x1b[?1049h\x1b[2J\x1b[0;38;5;14;48;5;1m\x1b(B\x1b"
       "7\x1b[6n"},
      {"16 parameters pass", params(16) + "ok", params(16) + "ok"},
      {"17 parameters are dropped whole", params(17) + "17\r\n", "17\r\n"},
      {"sub-parameters count too", "\x1b[1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1mx", "x"},
      {"a parameter of ten digits", "\x1b[1234567890Cx", "x"},
      {"a sequence over the length bound", "\x1b[" + std::string(300, '?') + "hx", "x"},
      {"C1 controls in UTF-8 are dropped",
       "\x1b[4h\xc2\x85X\xc2\x9b"
       "1m\xc2\xa0",
       "\x1b[4hX1m\xc2\xa0"},
      {"a character cut short by controls cannot join a later byte",
       "\xc2\x1c\x1c\x85X\xe4\xb8\x1b[m\xad", "\x1c\x1cX\x1b[m"},
      {"over-long forms, surrogates and stray bytes are dropped",
       "\xe0\x82\x85\xc0\x80\xed\xa0\x80\x85\xff\xf4\x90\x80\x80ok", "ok"},
      {"intermediates before [ are dropped, the sequence checked",
       "\x1b)[1;2H\x1b&&" + params(17) + "x", "\x1b[1;2Hx"},
      {"a control inside a sequence acts at once", "\x1b[1\r;2H", "\r\x1b[1;2H"},
      {"CAN cancels a sequence",
       "\x1b[12\x18"
       "A",
       "A"},
      {"ESC restarts a sequence", "\x1b[12\x1b[3Cz", "\x1b[3Cz"},
      {"OSC passes up to BEL", "\x1b]0;title\x07z", "\x1b]0;title\x07z"},
      {"a string ends at ST", "\x1b]2;t\x1b\\z", "\x1b]2;t\x1b\\z"},
      {"status requests the emulator answers pass whole", "\x1bP$qm\x1b\\\x1bP\x11\x7f$q q\x07z",
       "\x1bP$qm\x1b\\\x1bP$q q\x07z"},
      {"any other status request is dropped with its end",
       "\x1bP$qZ\x1b\\\x1bP\x7f$\xc2\x81qmm\x07\x1bP$q \x1b\\\x1bP$q\x18\x1bP$qa\nb\x1b[1mz",
       "\x1b[1mz"},
      {"other DCS strings are dropped with their ends", "\x1bPq#0;2;0\x1b\\\x1bP1$r\x07z", "z"},
      {"an over-long DCS is skipped, later lines show",
       "\x1bP" + std::string(5000, 'x') + "\nlater\r\n", "\nlater\r\n"},
      {"an unterminated long string ends at the bound, later lines show", longOsc + "\nlater\r\n",
       "\x1b]0;" + std::string(OutputGuard::kMaxString - 2, 'x') + "\x1b\\\nlater\r\n"},
      {"a C1 ST in UTF-8 ends a string", "\x1b]2;t\xc2\x9cz", "\x1b]2;t\x1b\\z"},
  };
  for (const auto& c : cases) {
    // Compared whole, not printed: some cases are megabytes long.
    EXPECT_TRUE(guarded(c.in) == c.out) << c.name;
    for (size_t piece : {1, 2, 3, 7, 4096})
      EXPECT_TRUE(guarded(c.in, piece) == c.out) << c.name << ", in pieces of " << piece;
  }
}

// The sequences that crashed the emulator, through the whole child screen.
TEST(OutputGuard, TheChildScreenSurvivesWhatCrashedTheEmulator) {
  Screen start = testing::blankScreen(7, 0);
  ChildScreen cs(start, 7, 0, false, [](const char*, size_t) {});
  for (std::string s :
       {params(17) + "17\r\n", std::string("\x1b[4h\xc2\x85X\r\n"),
        "\x1b[4h\xc2" + std::string(86, '\x1c') + "\x85\r\n", "\x1b]0;" + std::string(1 << 20, 'y'),
        std::string("\x1bP$qZ\x1b\\"), std::string("\x1bP\x11\x7f$\xc2\x81qa\x07")}) {
    cs.feed(s.data(), s.size());
  }
  std::string after = "\nshown\r\n";
  cs.feed(after.data(), after.size());
  Screen out = start;
  cs.copyTo(out);
  EXPECT_EQ(testing::rowText(out, 1), "17");
  EXPECT_EQ(testing::rowText(out, 2), "X");
  EXPECT_EQ(testing::rowText(out, 5), "shown") << "output after a long string still shows";
}

}  // namespace
}  // namespace platform
