// The guard's state machine; the ground state copies runs of ordinary bytes at once.
#include "platform/output_guard.h"

#include <array>
#include <string_view>
#include <utility>

namespace platform {

namespace {

constexpr unsigned char kEsc = 0x1b, kCan = 0x18, kSub = 0x1a, kBel = 0x07;
constexpr const char* kSt = "\x1b\\";

// Bytes that end a run of ordinary output: ESC and every byte of a character beyond ASCII.
constexpr std::array<bool, 256> kGroundStop = [] {
  std::array<bool, 256> t{};
  t[kEsc] = true;
  for (int b = 0x80; b < 256; ++b) t[b] = true;
  return t;
}();

bool isC1Tail(unsigned char c) {
  return c >= 0x80 && c <= 0x9f;
}

// The status requests (DCS $ q ...) the emulator answers: SGR, margins, cursor shape and
// character protection.
constexpr std::string_view kRequests[] = {"$qm", "$qr", "$qs", "$q q", "$q\"q"};

bool knownRequest(std::string_view head) {
  for (std::string_view r : kRequests)
    if (head == r) return true;
  return false;
}

bool maybeKnownRequest(std::string_view head) {
  for (std::string_view r : kRequests)
    if (r.substr(0, head.size()) == head) return true;
  return false;
}

}  // namespace

void OutputGuard::filter(const char* bytes, size_t len, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const auto* end = p + len;
  while (p < end) {
    if (state_ == State::Ground) {
      const auto* run = p;
      while (p < end && !kGroundStop[*p]) ++p;
      out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
      if (p == end) break;
      if (*p == kEsc) {
        state_ = State::Esc;
        seq_.assign(1, static_cast<char>(kEsc));
      } else {
        // A lead byte and the count of bytes that must follow it; anything else is dropped.
        unsigned char b = *p;
        utf8Need_ = b >= 0xc2 && b <= 0xdf   ? 1
                    : b >= 0xe0 && b <= 0xef ? 2
                    : b >= 0xf0 && b <= 0xf4 ? 3
                                             : 0;
        if (utf8Need_ > 0) {
          state_ = State::Utf8;
          utf8_.assign(1, static_cast<char>(b));
        }
      }
      ++p;
      continue;
    }
    unsigned char c = *p++;
    switch (state_) {
      case State::Utf8:
        if ((c & 0xc0) != 0x80) {  // cut short: the partial character is dropped
          state_ = State::Ground;
          --p;
          break;
        }
        utf8Byte(c, out);
        break;
      case State::Esc:
        escByte(c, out);
        break;
      case State::Csi:
        csiByte(c, out);
        break;
      case State::String:
      case State::StringC2:
      case State::StringEsc:
        stringByte(c, out);
        break;
      case State::Skip:
        if (c == kBel || c == kCan || c == kSub) {
          toGround();
        } else if (c == '\n') {
          toGround();
          out += '\n';
        } else if (c == kEsc) {
          state_ = State::SkipEsc;
        }
        break;
      case State::SkipEsc:
        if (c == '\\') {
          toGround();
        } else {
          state_ = State::Esc;
          seq_.assign(1, static_cast<char>(kEsc));
          --p;
        }
        break;
      case State::Ground:
        break;
    }
  }
}

// The next continuation byte of a held character; a complete one is passed on unless it is
// over-long, a surrogate, beyond Unicode or a C1 control.
void OutputGuard::utf8Byte(unsigned char c, std::string& out) {
  utf8_ += static_cast<char>(c);
  if (--utf8Need_ > 0) return;
  state_ = State::Ground;
  auto b = [&](size_t i) { return static_cast<unsigned char>(utf8_[i]); };
  char32_t cp = 0;
  switch (utf8_.size()) {
    case 2:
      cp = (b(0) & 0x1fu) << 6 | (b(1) & 0x3fu);
      break;
    case 3:
      cp = (b(0) & 0x0fu) << 12 | (b(1) & 0x3fu) << 6 | (b(2) & 0x3fu);
      break;
    default:
      cp = (b(0) & 0x07u) << 18 | (b(1) & 0x3fu) << 12 | (b(2) & 0x3fu) << 6 | (b(3) & 0x3fu);
  }
  bool valid = cp >= 0xa0 && !(utf8_.size() == 3 && cp < 0x800) &&
               !(utf8_.size() == 4 && (cp < 0x10000 || cp > 0x10ffff)) &&
               !(cp >= 0xd800 && cp <= 0xdfff);
  if (valid) out += utf8_;
}

// After ESC, or inside a short escape sequence (ESC, intermediates 0x20-0x2F, a final byte).
void OutputGuard::escByte(unsigned char c, std::string& out) {
  if (c == kCan || c == kSub) return toGround();
  if (c == kEsc) {
    seq_.assign(1, static_cast<char>(kEsc));
    return;
  }
  if (c < 0x20) {
    out += static_cast<char>(c);  // a control inside a sequence acts at once
    return;
  }
  if (c >= 0x80 || c == 0x7f) {  // not a sequence after all: the ESC is dropped
    toGround();
    if (c != 0x7f) filter(reinterpret_cast<const char*>(&c), 1, out);
    return;
  }
  // The emulator takes these as the start of a control sequence or a string even after
  // intermediates; the intermediates are dropped so that both sides agree.
  if (c == '[') {
    seq_.assign("\x1b[");
    state_ = State::Csi;
    params_ = 1, digits_ = 0, bad_ = false;
    return;
  }
  if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
    dcs_ = c == 'P' ? Dcs::Held : Dcs::None;
    dcsHead_.clear();
    if (dcs_ == Dcs::None) {
      out += '\x1b';
      out += static_cast<char>(c);
    }
    seq_.clear();
    state_ = State::String;
    stringLen_ = 0;
    return;
  }
  if (seq_.size() <= kMaxSequence) seq_ += static_cast<char>(c);
  if (c >= 0x30) {  // the final byte
    if (seq_.size() <= kMaxSequence) out += seq_;
    toGround();
  }
}

// Inside a control sequence: parameters 0x30-0x3F, intermediates 0x20-0x2F, a final byte.
void OutputGuard::csiByte(unsigned char c, std::string& out) {
  if (c == kCan || c == kSub) return toGround();
  if (c == kEsc) {
    state_ = State::Esc;
    seq_.assign(1, static_cast<char>(kEsc));
    return;
  }
  if (c < 0x20) {
    out += static_cast<char>(c);
    return;
  }
  if (c == 0x7f) return;
  if (c >= 0x80) {  // a broken sequence: dropped, the byte is output again
    toGround();
    filter(reinterpret_cast<const char*>(&c), 1, out);
    return;
  }
  if (c == ';' || c == ':') {
    bad_ = bad_ || ++params_ > kMaxParams;
    digits_ = 0;
  } else if (c >= '0' && c <= '9') {
    bad_ = bad_ || ++digits_ > kMaxDigits;
  }
  if (seq_.size() < kMaxSequence)
    seq_ += static_cast<char>(c);
  else
    bad_ = true;
  if (c >= 0x40) {
    if (!bad_) out += seq_;
    toGround();
  }
}

// Inside a string: passed on as it comes, up to its terminator (BEL or ST) or the bound.
void OutputGuard::stringByte(unsigned char c, std::string& out) {
  if (state_ == State::StringEsc) {
    if (stringPasses(out)) out += kSt;
    if (c == '\\') return toGround();
    state_ = State::Esc;  // ESC and another byte: the string ends and a sequence begins
    seq_.assign(1, static_cast<char>(kEsc));
    escByte(c, out);
    return;
  }
  if (state_ == State::StringC2) {
    state_ = State::String;
    if (c == 0x9c) {  // ST in UTF-8
      if (stringPasses(out)) out += kSt;
      return toGround();
    }
    if (isC1Tail(c)) return;
  }
  if (c == kBel) {
    if (stringPasses(out)) out += static_cast<char>(c);
    return toGround();
  }
  if (c == kCan || c == kSub) {
    if (stringPasses(out)) out += kSt;
    return toGround();
  }
  if (c == kEsc) {
    state_ = State::StringEsc;
    return;
  }
  if (c == 0xc2) {
    state_ = State::StringC2;
    return;
  }
  if (c >= 0x80) return;  // a string's text beyond ASCII is nothing the screen shows
  if (dcs_ != Dcs::None) return dcsByte(c);
  if (++stringLen_ > kMaxString) {
    out += kSt;
    state_ = State::Skip;
    return;
  }
  out += static_cast<char>(c);
}

// A byte of a DCS's text: held while the string may still be a status request the emulator
// answers, dropped from then on (an over-long one is skipped like any string). The emulator
// leaves controls and DEL out of the request, and so does this.
void OutputGuard::dcsByte(unsigned char c) {
  if (dcs_ == Dcs::Held && c >= 0x20 && c != 0x7f) {
    dcsHead_ += static_cast<char>(c);
    if (!maybeKnownRequest(dcsHead_)) dcs_ = Dcs::Dropped;
  }
  if (++stringLen_ > kMaxString) {
    dcs_ = Dcs::None;
    state_ = State::Skip;
  }
}

// At a string's end: whether its terminator is passed on. A DCS goes on whole only when it is
// a status request the emulator answers.
bool OutputGuard::stringPasses(std::string& out) {
  Dcs dcs = std::exchange(dcs_, Dcs::None);
  if (dcs == Dcs::None) return true;
  if (dcs == Dcs::Dropped || !knownRequest(dcsHead_)) return false;
  out += "\x1bP" + dcsHead_;
  return true;
}

}  // namespace platform
