// Turns the bytes a terminal sends for key presses into the DOS key strings the menus read: one
// character (a UTF-8 character for one beyond ASCII), or character 0 and the keyboard scan code.
// The function-key and cursor-key sequences of xterm, the Linux console, rxvt and vt100/vt220
// are known whatever the terminal's description says. For the menus, any other control sequence
// (mouse reports, focus events, other keyboard protocols, modified keys, replies to queries) is
// consumed whole and ignored, and an Esc that starts no sequence is the Esc key, the key after
// it kept (Alt with a key is Esc, then the key). A reply comes whole, ended by BEL or ESC \, so
// ESC ] or ESC P with no end after the escape delay was typed: Alt with ] or P. For a program
// running in a child terminal, a sequence that has no DOS key string (Alt with a key, Ctrl or Alt
// with a cursor key, F13 ...) is handed on as the bytes typed, which the child's terminal passes to
// it unchanged. A bracketed paste arrives as typed characters without its markers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class KeyDecoder {
 public:
  enum class Use { Menus, Child };
  void setUse(Use use) { use_ = use; }

  // Decodes from the start of bytes and appends the keys to out; returns how many bytes were
  // used. A sequence cut off at the end is left unused unless final says that nothing more is
  // coming (the escape delay has passed): then a lone ESC is the Esc key and the rest is dropped.
  size_t decode(std::string_view bytes, bool final, std::vector<std::string>& out);

 private:
  Use use_ = Use::Menus;
  bool pasting_ = false;
  bool pastedCr_ = false;           // the last pasted character was a carriage return
  bool skipping_ = false;           // inside an over-long control sequence, up to its final byte
  bool inString_ = false;           // inside an over-long string sequence, up to its end
  bool endsSkippedString_ = false;  // an over-long string was skipped up to the ESC that is next

  // One key or sequence at the start of bytes: its length, 0 when it is cut off.
  size_t one(std::string_view bytes, bool final, std::vector<std::string>& out);
  size_t pasted(std::string_view bytes, bool final, std::vector<std::string>& out);
  size_t cutOff(std::string_view bytes, bool final, std::vector<std::string>& out) const;
  static size_t altKey(std::vector<std::string>& out);
  void keyOrBytes(const std::string& key, std::string_view seq,
                  std::vector<std::string>& out) const;
};

// The length of the UTF-8 character at the start of bytes and its code point; 0 when the bytes
// end inside it, -1 (as length) when it is not valid UTF-8.
struct Utf8Char {
  int length;
  char32_t cp;
};
Utf8Char peekUtf8(std::string_view bytes);

}  // namespace platform
