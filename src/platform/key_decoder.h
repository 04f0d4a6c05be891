// Turns what the terminal library reports for one key press into the DOS key string the menus
// read: one character, or character 0 and the keyboard scan code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// isKeyCode: the value is a curses key code (KEY_F(1), KEY_UP ...) rather than a character.
// Nothing for a key that has no DOS key string.
std::optional<std::string> decodeKey(bool isKeyCode, uint32_t value);

}  // namespace platform
