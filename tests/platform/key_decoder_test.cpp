// The key table: curses key codes and characters to DOS key strings.
#include "platform/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include "platform/keys.h"

namespace platform {
namespace {

using keys::extended;

struct KeyCase {
  const char* name;
  bool isKeyCode;
  uint32_t value;
  std::optional<std::string> expected;
};

TEST(DecodeKey, MapsTerminalKeysToDosKeyStrings) {
  const KeyCase cases[] = {
      {"F1", true, static_cast<uint32_t>(KEY_F(1)), extended(59)},
      {"F5", true, static_cast<uint32_t>(KEY_F(5)), extended(63)},
      {"F10", true, static_cast<uint32_t>(KEY_F(10)), extended(68)},
      {"F11", true, static_cast<uint32_t>(KEY_F(11)), extended(133)},
      {"shifted F1 has no DOS string here", true, static_cast<uint32_t>(KEY_F(13)), std::nullopt},
      {"Up", true, KEY_UP, extended(72)},
      {"Down", true, KEY_DOWN, extended(80)},
      {"Left", true, KEY_LEFT, extended(75)},
      {"Right", true, KEY_RIGHT, extended(77)},
      {"Home", true, KEY_HOME, extended(71)},
      {"End", true, KEY_END, extended(79)},
      {"PgUp", true, KEY_PPAGE, extended(73)},
      {"PgDn", true, KEY_NPAGE, extended(81)},
      {"Ins", true, KEY_IC, extended(82)},
      {"Del", true, KEY_DC, extended(83)},
      {"keypad Home", true, KEY_A1, extended(71)},
      {"keypad PgDn", true, KEY_C3, extended(81)},
      {"Shift-Tab", true, KEY_BTAB, extended(15)},
      {"KEY_BACKSPACE", true, KEY_BACKSPACE, "\b"},
      {"keypad Enter", true, KEY_ENTER, "\r"},
      {"mouse", true, KEY_MOUSE, std::nullopt},
      {"resize", true, KEY_RESIZE, std::nullopt},
      {"Enter", false, 13, "\r"},
      {"Ctrl-J", false, 10, "\n"},
      {"Backspace as BS", false, 8, "\b"},
      {"Backspace as DEL", false, 127, "\b"},
      {"Esc", false, 27, "\x1b"},
      {"Tab", false, 9, "\t"},
      {"Ctrl-A", false, 1, "\x01"},
      {"Ctrl-C", false, 3, "\x03"},
      {"Ctrl-S", false, 19, "\x13"},
      {"Ctrl-Q", false, 17, "\x11"},
      {"Ctrl-Z", false, 26, "\x1a"},
      {"Ctrl-Space", false, 0, extended(3)},
      {"blank", false, ' ', " "},
      {"tilde", false, '~', "~"},
      {"digit", false, '5', "5"},
      {"e acute is 130", false, 0xE9, "\x82"},
      {"no-break space is 255", false, 0xA0, "\xff"},
      {"box corner is 201", false, 0x2554, "\xc9"},
      {"smiley glyph is not Ctrl-A", false, 0x263A, std::nullopt},
      {"house glyph is not DEL", false, 0x2302, std::nullopt},
      {"euro sign has no byte", false, 0x20AC, std::nullopt},
      {"CJK has no byte", false, 0x4E2D, std::nullopt},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(decodeKey(c.isKeyCode, c.value), c.expected) << c.name;
}

}  // namespace
}  // namespace platform
