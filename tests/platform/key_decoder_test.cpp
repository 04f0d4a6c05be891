// The key decoder: the sequences of each common terminal type, what is consumed and ignored,
// pastes, characters beyond ASCII, and sequences cut off between reads.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include "platform/keys.h"

namespace platform {
namespace {

using namespace keys;
using Keys = std::vector<std::string>;

Keys decodeAll(const std::string& bytes, size_t piece = 0,
               KeyDecoder::Use use = KeyDecoder::Use::Menus) {
  KeyDecoder d;
  d.setUse(use);
  Keys out;
  std::string pending;
  if (piece == 0) piece = bytes.size() + 1;
  for (size_t i = 0; i < bytes.size(); i += piece) {
    pending += bytes.substr(i, piece);
    pending.erase(0, d.decode(pending, false, out));
  }
  pending.erase(0, d.decode(pending, true, out));
  EXPECT_TRUE(pending.empty());
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  Keys keys;
};

void check(const char* terminal, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(decodeAll(c.bytes), c.keys) << terminal << ": " << c.name;
    EXPECT_EQ(decodeAll(c.bytes, 1), c.keys) << terminal << ": " << c.name << ", byte by byte";
  }
}

TEST(KeyDecoder, XtermKeys) {
  check("xterm", {
                     {"F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {F(1), F(2), F(3), F(4)}},
                     {"F5-F10",
                      "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                      {F(5), F(6), F(7), F(8), F(9), F(10)}},
                     {"F11 F12", "\x1b[23~\x1b[24~", {extended(133), extended(134)}},
                     {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {up(), down(), right(), left()}},
                     {"application arrows", "\x1bOA\x1bOD", {up(), left()}},
                     {"Home End", "\x1b[H\x1b[F\x1bOH\x1bOF", {home(), end(), home(), end()}},
                     {"Ins Del PgUp PgDn",
                      "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
                      {extended(82), extended(83), pgUp(), pgDn()}},
                     {"Shift-Tab", "\x1b[Z", {extended(15)}},
                     {"Backspace", "\x7f\b", {"\b", "\b"}},
                     {"keypad digits and Enter", "\x1bOq\x1bOu\x1bOM", {"1", "5", "\r"}},
                 });
}

TEST(KeyDecoder, LinuxConsoleKeys) {
  check("linux",
        {
            {"F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {F(1), F(2), F(3), F(4), F(5)}},
            {"F6 F10", "\x1b[17~\x1b[21~", {F(6), F(10)}},
            {"Home End", "\x1b[1~\x1b[4~", {home(), end()}},
        });
}

TEST(KeyDecoder, RxvtKeys) {
  check("rxvt",
        {
            {"F1-F5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {F(1), F(2), F(3), F(4), F(5)}},
            {"Home End", "\x1b[7~\x1b[8~", {home(), end()}},
            {"shifted and ctrl keys are ignored", "\x1b[a\x1bOb\x1b[2$\x1b[11^", {}},
        });
}

TEST(KeyDecoder, Vt100AndVt220Keys) {
  check("vt220", {
                     {"PF1-PF4", "\x1bOP\x1bOS", {F(1), F(4)}},
                     {"F10 as the vt220 sends it", "\x1b[21~", {F(10)}},
                     {"F6 F9", "\x1b[17~\x1b[20~", {F(6), F(9)}},
                 });
}

// Sequences that once became keystrokes: consumed whole, nothing reaches the menus.
TEST(KeyDecoder, UnknownAndUnwantedSequencesAreConsumedWholeAndIgnored) {
  check("any",
        {
            {"vt220 F13 (shifted F3)", "\x1b[25~", {}},
            {"modified keys", "\x1b[1;5A\x1b[15;2~\x1b[1;2P\x1bO2P", {}},
            {"X10 mouse report", "\x1b[M #5", {}},
            {"SGR mouse report", "\x1b[<0;35;5M\x1b[<0;35;5m", {}},
            {"kitty-protocol keys", "\x1b[53u\x1b[53;1u\x1b[?1u", {}},
            {"focus events", "\x1b[I\x1b[O", {}},
            {"a cursor report", "\x1b[12;5R", {}},
            {"an OSC reply", "\x1b]11;rgb:0000/0000/0000\x1b\\\x1b]10;x\a", {}},
            {"Alt-5 and Alt-x: Esc, and the key after it kept",
             "\x1b"
             "5\x1bx",
             {kEsc, "5", kEsc, "x"}},
            {"Alt with a character beyond ASCII", "\x1b\xc3\xa9", {kEsc, "\xc3\xa9"}},
            {"a DCS reply", "\x1bP1$r0m\x1b\\", {}},
            {"Alt with ] P _ ^ X, which no reply ends: Esc and the key",
             "\x1b]\x1bP\x1b_\x1b^\x1bX",
             {kEsc, "]", kEsc, "P", kEsc, "_", kEsc, "^", kEsc, "X"}},
            {"Alt with ] and the keys typed after it", "\x1b]51\r", {kEsc, "]", "5", "1", "\r"}},
            {"Alt with P and then Alt-x", "\x1bPq\x1bx", {kEsc, "P", "q", kEsc, "x"}},
            {"Alt with [ on its own", "\x1b[", {kEsc, "["}},
            {"Alt with O on its own", "\x1bO", {kEsc, "O"}},
            {"Alt with a backslash", "\x1b\\1", {kEsc, "\\", "1"}},
            {"Esc and then a colon", "\x1b:", {kEsc, ":"}},
            {"keys around them survive", "1\x1b[25~2", {"1", "2"}},
            {"an over-long reply string, none of its text",
             "\x1b]11;" + std::string(5000, 'a') + "\x1b\\x\x1bP" + std::string(5000, 'b') + "\ay",
             {"x", "y"}},
            {"an over-long sequence, none of its digits",
             "\x1b[" + std::string(100, '5') + "~x",
             {"x"}},
        });
}

// For a program in a child terminal, what has no DOS key string goes on as it was typed, and
// the keys that have one still come as their key strings.
TEST(KeyDecoder, ForAChildKeysWithoutKeyStringsArriveAsTyped) {
  const Case cases[] = {
      {"Alt with a letter, a colon, a character beyond ASCII",
       "\x1b"
       "d\x1b:\x1b\xc3\xa9",
       {"\x1b"
        "d",
        "\x1b:", "\x1b\xc3\xa9"}},
      {"Ctrl and Alt with cursor keys", "\x1b[1;5C\x1b[1;3D", {"\x1b[1;5C", "\x1b[1;3D"}},
      {"modified and unknown keys",
       "\x1b[15;2~\x1b[25~\x1bO2P",
       {"\x1b[15;2~", "\x1b[25~", "\x1bO2P"}},
      {"Alt with ] and P, which no reply is while a child runs",
       "\x1b]x\x1bPy",
       {"\x1b]", "x", "\x1bP", "y"}},
      {"Alt and Shift with O, cut off by the escape delay", "\x1bO", {"\x1bO"}},
      {"plain keys as key strings", "a\x1b[A\x1bOP\x1b[21~\x1b", {"a", up(), F(1), F(10), kEsc}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeAll(c.bytes, 0, KeyDecoder::Use::Child), c.keys) << c.name;
    EXPECT_EQ(decodeAll(c.bytes, 1, KeyDecoder::Use::Child), c.keys) << c.name << ", byte by byte";
  }
}

TEST(KeyDecoder, CharactersControlsAndEsc) {
  check("any", {
                   {"Enter and controls",
                    "\r\n\t\x03\x13\x11\x1a",
                    {"\r", "\n", "\t", "\x03", "\x13", "\x11", "\x1a"}},
                   {"Ctrl-Space", std::string(1, '\0'), {extended(3)}},
                   {"a lone Esc", "\x1b", {kEsc}},
                   {"Esc twice", "\x1b\x1b", {kEsc, kEsc}},
                   {"Esc and then an arrow", "\x1b\x1b[A", {kEsc, up()}},
                   {"characters beyond ASCII as UTF-8",
                    "k\xc3\xb6ln\xe4\xb8\xad\xe2\x95\x94",
                    {"k", "\xc3\xb6", "l", "n", "\xe4\xb8\xad", "\xe2\x95\x94"}},
                   {"C1 controls and broken UTF-8 are dropped", "\xc2\x85\xff\xc3(", {"("}},
               });
}

TEST(KeyDecoder, BracketedPasteArrivesAsTypedCharacters) {
  check("paste", {
                     {"text",
                      "\x1b[200~k\xc3\xb6ln.txt\x1b[201~",
                      {"k", "\xc3\xb6", "l", "n", ".", "t", "x", "t"}},
                     {"line ends are one Enter each",
                      "\x1b[200~a\r\nb\nc\x1b[201~",
                      {"a", "\r", "b", "\r", "c"}},
                     {"sequences inside are text, not keys",
                      "\x1b[200~\x1b[21~5\x1b[201~x",
                      {"[", "2", "1", "~", "5", "x"}},
                 });
}

// A sequence cut off waits for its rest; only the escape delay decides a lone ESC.
TEST(KeyDecoder, ACutOffSequenceWaitsForItsRest) {
  KeyDecoder d;
  Keys out;
  EXPECT_EQ(d.decode("a\x1b[2", false, out), 1u);
  EXPECT_EQ(out, Keys{"a"});
  EXPECT_EQ(d.decode("\x1b[21~", false, out), 5u);
  EXPECT_EQ(out, (Keys{"a", F(10)}));
  out.clear();
  EXPECT_EQ(d.decode("\x1b", false, out), 0u);
  EXPECT_EQ(d.decode("\x1b", true, out), 1u);
  EXPECT_EQ(out, Keys{kEsc});
  // Alt with ] waits as a reply would; when nothing more comes it is Esc and ], and what is
  // typed later is read on its own.
  out.clear();
  EXPECT_EQ(d.decode("\x1b]", false, out), 0u);
  EXPECT_EQ(d.decode("\x1b]", true, out), 2u);
  EXPECT_EQ(d.decode("5", false, out), 1u);
  EXPECT_EQ(out, (Keys{kEsc, "]", "5"}));
}

}  // namespace
}  // namespace platform
