// The key table from curses key codes and wide characters to DOS key strings.
#include "platform/key_decoder.h"

#include <curses.h>

#include "dosfs/cp437.h"
#include "platform/keys.h"

namespace platform {

namespace {

constexpr int kScanCtrlSpace = 3, kScanShiftTab = 15, kScanF11 = 133, kScanF12 = 134;

std::optional<std::string> decodeKeyCode(uint32_t code) {
  using namespace keys;
  if (code >= static_cast<uint32_t>(KEY_F(1)) && code <= static_cast<uint32_t>(KEY_F(10)))
    return F(static_cast<int>(code - KEY_F(1)) + 1);
  switch (code) {
    case KEY_F(11):
      return extended(kScanF11);
    case KEY_F(12):
      return extended(kScanF12);
    case KEY_UP:
      return up();
    case KEY_DOWN:
      return down();
    case KEY_LEFT:
      return left();
    case KEY_RIGHT:
      return right();
    case KEY_HOME:
    case KEY_A1:
      return home();
    case KEY_END:
    case KEY_C1:
      return end();
    case KEY_PPAGE:
    case KEY_A3:
      return pgUp();
    case KEY_NPAGE:
    case KEY_C3:
      return pgDn();
    case KEY_IC:
      return extended(kScanIns);
    case KEY_DC:
      return extended(kScanDel);
    case KEY_BTAB:
      return extended(kScanShiftTab);
    case KEY_BACKSPACE:
      return kBackspace;
    case KEY_ENTER:
      return kEnter;
    default:
      return std::nullopt;
  }
}

std::optional<std::string> decodeChar(uint32_t ch) {
  if (ch == 0) return keys::extended(kScanCtrlSpace);
  if (ch == 127) return keys::kBackspace;  // most terminals send DEL for Backspace
  if (ch < 127) return std::string(1, static_cast<char>(ch));
  // Only the upper half: a typed glyph of the control range must not act as a control key.
  auto byte = dosfs::toCp437(static_cast<char32_t>(ch));
  if (byte && *byte >= 128) return std::string(1, static_cast<char>(*byte));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> decodeKey(bool isKeyCode, uint32_t value) {
  return isKeyCode ? decodeKeyCode(value) : decodeChar(value);
}

}  // namespace platform
