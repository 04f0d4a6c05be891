// The key sequence tables and the byte-level decoder.
#include "platform/key_decoder.h"

#include <utf8proc.h>

#include "platform/keys.h"

namespace platform {

namespace {

constexpr char kEsc = '\x1b';
constexpr size_t kMaxSequence = 64;  // a longer control sequence is not a key
constexpr size_t kMaxString = 4096;  // a string sequence (a reply) is dropped at this length
constexpr int kScanCtrlSpace = 3, kScanShiftTab = 15, kScanF11 = 133, kScanF12 = 134;

std::string scan(int code) {
  return keys::extended(code);
}

// ESC [ n ~ : the number's key, or "" for one without a DOS key string.
std::string tildeKey(int n) {
  using namespace keys;
  switch (n) {
    case 1:
    case 7:
      return home();
    case 2:
      return scan(kScanIns);
    case 3:
      return scan(kScanDel);
    case 4:
    case 8:
      return end();
    case 5:
      return pgUp();
    case 6:
      return pgDn();
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return F(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return F(n - 11);
    case 23:
      return scan(kScanF11);
    case 24:
      return scan(kScanF12);
    default:
      return "";
  }
}

// A final letter shared by ESC [ and ESC O (cursor keys, Home, End, F1-F4).
std::string letterKey(char c) {
  using namespace keys;
  switch (c) {
    case 'A':
      return up();
    case 'B':
      return down();
    case 'C':
      return right();
    case 'D':
      return left();
    case 'H':
      return home();
    case 'F':
      return end();
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return F(c - 'P' + 1);
    default:
      return "";
  }
}

// ESC O x in the application keypad: the digits, operators and Enter of the number pad.
std::string keypadKey(char c) {
  if (c >= 'p' && c <= 'y') return std::string(1, static_cast<char>('0' + (c - 'p')));
  switch (c) {
    case 'M':
      return "\r";
    case 'j':
      return "*";
    case 'k':
      return "+";
    case 'l':
      return ",";
    case 'm':
      return "-";
    case 'n':
      return ".";
    case 'o':
      return "/";
    default:
      return letterKey(c);
  }
}

// The second byte of ESC ], ESC P, ESC _, ESC ^ and ESC X, which start a string (OSC, DCS ...).
bool startsString(char c) {
  return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X';
}

bool printable(char32_t cp) {
  if (cp < 0xA0) return false;  // C1 controls
  auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  switch (cat) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return false;
    default:
      return true;
  }
}

// A control sequence ESC [ params intermediates final, given whole: its DOS key string, or ""
// for one that has none.
std::string csiKey(std::string_view seq) {
  std::string_view body = seq.substr(2, seq.size() - 3);
  char final = seq.back();
  // A leader (<, =, >, ?) or an intermediate marks mouse reports, replies and other protocols.
  for (char c : body)
    if (c < '0' || (c > ';')) return "";
  int n[2] = {-1, -1}, count = 0;
  for (char c : body) {
    if (c == ';' || c == ':') {
      if (++count >= 2) return "";  // more than a number and a modifier: not a plain key
      continue;
    }
    int& v = n[count];
    v = (v < 0 ? 0 : v) * 10 + (c - '0');
    if (v > 9999) return "";
  }
  // A modifier other than none (1) makes a key the DOS keyboard has no string for here.
  if (count == 1 && n[1] != 1 && n[1] != -1) return "";
  if (final == '~') return tildeKey(n[0]);
  if (final == 'Z' && body.empty()) return scan(kScanShiftTab);
  if (n[0] <= 1) return letterKey(final);
  return "";
}

}  // namespace

Utf8Char peekUtf8(std::string_view b) {
  auto c = static_cast<unsigned char>(b[0]);
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : -1;
  if (len < 0 || (len == 2 && c < 0xC2)) return {-1, 0};
  char32_t cp = len == 1 ? c : c & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    if (static_cast<size_t>(i) >= b.size()) return {0, 0};
    auto t = static_cast<unsigned char>(b[i]);
    if ((t & 0xC0) != 0x80) return {-1, 0};
    cp = (cp << 6) | (t & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return {-1, 0};
  return {len, cp};
}

size_t KeyDecoder::decode(std::string_view bytes, bool final, std::vector<std::string>& out) {
  size_t used = 0;
  while (used < bytes.size()) {
    if (inString_) {  // the rest of an over-long string, up to BEL or ESC (ESC \ is ignored)
      char x = bytes[used];
      if (x != kEsc) ++used;
      if (x == kEsc || x == '\a') inString_ = false;
      endsSkippedString_ = x == kEsc;
      continue;
    }
    if (skipping_) {
      auto x = static_cast<unsigned char>(bytes[used]);
      if (x < 0x20 || x > 0x3F) skipping_ = false;  // past the parameters
      if (x >= 0x20 && x <= 0x7E) ++used;           // a parameter or the final byte
      continue;
    }
    std::string_view rest = bytes.substr(used);
    size_t n = pasting_ ? pasted(rest, final, out) : one(rest, final, out);
    if (n == 0) break;
    used += n;
    endsSkippedString_ = false;
  }
  return used;
}

size_t KeyDecoder::one(std::string_view b, bool final, std::vector<std::string>& out) {
  auto c = static_cast<unsigned char>(b[0]);
  if (c != static_cast<unsigned char>(kEsc)) {
    if (c == 0) {
      out.push_back(scan(kScanCtrlSpace));
      return 1;
    }
    if (c == 127) {
      out.push_back(keys::kBackspace);  // most terminals send DEL for Backspace
      return 1;
    }
    if (c < 0x80) {
      out.emplace_back(1, static_cast<char>(c));
      return 1;
    }
    Utf8Char u = peekUtf8(b);
    if (u.length == 0) return final ? b.size() : 0;
    if (u.length < 0) return 1;  // a stray byte
    if (printable(u.cp)) out.emplace_back(b.substr(0, static_cast<size_t>(u.length)));
    return static_cast<size_t>(u.length);
  }
  // ESC: alone, the Esc key; with [ or O a control sequence; with ] P _ ^ X a string (for the
  // menus); with any other key, Alt and that key.
  if (b.size() < 2) {
    if (!final) return 0;
    out.push_back(keys::kEsc);
    return 1;
  }
  char second = b[1];
  if (second == kEsc) {  // Esc pressed twice: the first is a key of its own
    out.push_back(keys::kEsc);
    return 1;
  }
  if (second == '[') {
    if (b.size() >= 3 && b[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A-E
      if (b.size() < 4) return cutOff(b, final, out);
      if (b[3] >= 'A' && b[3] <= 'E') out.push_back(keys::F(b[3] - 'A' + 1));
      return 4;
    }
    for (size_t i = 2; i < b.size(); ++i) {
      auto x = static_cast<unsigned char>(b[i]);
      if (x >= 0x40 && x <= 0x7E) {
        std::string_view seq = b.substr(0, i + 1);
        if (x == 'M' && i == 2) {  // a mouse report: ESC [ M and three bytes
          if (b.size() < 6) return cutOff(b, final, out);
          return 6;
        }
        if (seq == "\x1b[200~") {
          pasting_ = true;
          pastedCr_ = false;
        } else {
          keyOrBytes(csiKey(seq), seq, out);
        }
        return i + 1;
      }
      if (x < 0x20 || x > 0x7E) return i;  // broken: dropped up to here
      if (i >= kMaxSequence) {  // too long for a key: the rest is skipped up to its final byte
        skipping_ = true;
        return i;
      }
    }
    return cutOff(b, final, out);
  }
  if (second == 'O') {
    if (b.size() < 3) return cutOff(b, final, out);
    size_t i = 2;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') ++i;  // a modifier: not a plain key
    if (i == b.size()) return cutOff(b, final, out);
    keyOrBytes(i == 2 ? keypadKey(b[2]) : "", b.substr(0, i + 1), out);
    return i + 1;
  }
  // A string (a terminal's reply), whole up to BEL or ESC \. Nothing asks for one while a child
  // runs, so there these are Alt with a key.
  if (startsString(second) && use_ == Use::Menus) {
    for (size_t i = 2; i < b.size() && i < kMaxString; ++i) {
      if (b[i] == '\a') return i + 1;
      if (b[i] == kEsc && i + 1 < b.size()) return b[i + 1] == '\\' ? i + 2 : altKey(out);
    }
    if (b.size() >= kMaxString) {  // too long to hold: the rest is skipped up to its end
      inString_ = true;
      return kMaxString;
    }
    return cutOff(b, final, out);
  }
  // Alt with a key: for the menus the Esc key, and the key after it is decoded on its own;
  // except ESC \ right after a string whose start was skipped, which is that string's end.
  if (use_ == Use::Menus) return second == '\\' && endsSkippedString_ ? 2 : altKey(out);
  Utf8Char u = peekUtf8(b.substr(1));
  if (u.length == 0) return cutOff(b, final, out);
  size_t n = 1 + static_cast<size_t>(u.length < 0 ? 1 : u.length);
  out.emplace_back(b.substr(0, n));
  return n;
}

// A sequence cut off at the end of what was typed: it waits for its rest until the escape delay
// has passed. Then it is handed to a child as typed; for the menus, ESC and one character, or a
// string with no end yet (no reply comes unasked), were typed as Alt with a key, and any other
// piece of a sequence is dropped.
size_t KeyDecoder::cutOff(std::string_view b, bool final, std::vector<std::string>& out) const {
  if (!final) return 0;
  if (use_ == Use::Child) {
    out.emplace_back(b);
    return b.size();
  }
  if (b.size() == 2 || startsString(b[1])) return altKey(out);
  return b.size();
}

// Alt with a key, for the menus: the Esc key, and what follows it is decoded on its own.
size_t KeyDecoder::altKey(std::vector<std::string>& out) {
  out.push_back(keys::kEsc);
  return 1;
}

// A sequence's DOS key string, or where it has none: nothing for the menus, the bytes as typed
// for a child.
void KeyDecoder::keyOrBytes(const std::string& key, std::string_view seq,
                            std::vector<std::string>& out) const {
  if (!key.empty())
    out.push_back(key);
  else if (use_ == Use::Child)
    out.emplace_back(seq);
}

// Inside a bracketed paste: characters as typed, line ends as Enter, up to ESC [ 201 ~.
size_t KeyDecoder::pasted(std::string_view b, bool final, std::vector<std::string>& out) {
  constexpr std::string_view kEnd = "\x1b[201~";
  auto c = static_cast<unsigned char>(b[0]);
  if (c == static_cast<unsigned char>(kEsc)) {
    if (b.substr(0, kEnd.size()) == kEnd) {
      pasting_ = false;
      return kEnd.size();
    }
    if (b.size() < kEnd.size() && kEnd.substr(0, b.size()) == b && !final) return 0;
    return 1;  // an ESC inside the text is not a key
  }
  bool cr = c == '\r';
  if (c == '\n' && !pastedCr_) out.push_back(keys::kEnter);
  pastedCr_ = cr;
  if (cr) {
    out.push_back(keys::kEnter);
    return 1;
  }
  if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
    out.emplace_back(1, static_cast<char>(c));
    return 1;
  }
  if (c < 0x80) return 1;  // other controls in a paste are not keys
  Utf8Char u = peekUtf8(b);
  if (u.length == 0) return final ? b.size() : 0;
  if (u.length < 0) return 1;
  if (printable(u.cp)) out.emplace_back(b.substr(0, static_cast<size_t>(u.length)));
  return static_cast<size_t>(u.length);
}

}  // namespace platform
