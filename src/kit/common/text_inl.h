// Inline word splitting for text.h: a byte table for ASCII, decoding only for other bytes.
#pragma once

#include <string>

namespace kit {
namespace detail {

// Class of each byte: other, ASCII letter or digit, joiner (' or -), or not ASCII.
enum : uint8_t { kOther = 0, kWord = 1, kJoin = 2, kHigh = 3 };
struct ByteClasses {
  uint8_t of[256];
};
constexpr ByteClasses makeByteClasses() {
  ByteClasses t{};
  for (int b = 0; b < 256; ++b) {
    bool word = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
    t.of[b] = b >= 0x80 ? kHigh : word ? kWord : (b == '\'' || b == '-') ? kJoin : kOther;
  }
  return t;
}
inline constexpr ByteClasses kByteClass = makeByteClasses();

// Class of the character at p (a byte not ASCII); advances p past it, and sets valid to false
// when the bytes were not valid UTF-8.
uint8_t classifyHigh(const char*& p, const char* end, bool& valid);

// The UTF-8 form of bytes that are not all valid UTF-8 (each invalid byte as its code page 437
// character).
const std::string& decodedCopy(std::string_view bytes);

}  // namespace detail

template <class F>
void forEachWord(std::string_view line, F&& f) {
  const char* base = line.data();
  const char* p = base;
  const char* end = base + line.size();
  const char* start = nullptr;  // first byte of the word being read, or null
  const char* last = nullptr;   // end of its last word character
  bool joined = false;          // a joiner follows the last word character
  bool valid = true;            // the word's bytes are valid UTF-8
  auto emit = [&] {
    std::string_view w(start, static_cast<size_t>(last - start));
    if (valid)
      f(w, static_cast<size_t>(start - base));
    else
      f(std::string_view(detail::decodedCopy(w)), static_cast<size_t>(start - base));
    start = nullptr;
  };
  while (p < end) {
    const char* at = p;
    uint8_t c = detail::kByteClass.of[static_cast<uint8_t>(*p)];
    bool ok = true;
    if (c == detail::kHigh) {
      c = detail::classifyHigh(p, end, ok);
    } else {
      ++p;
      if (c == detail::kWord)  // the rest of a run of ASCII letters and digits at once
        while (p < end && detail::kByteClass.of[static_cast<uint8_t>(*p)] == detail::kWord) ++p;
    }
    if (c == detail::kWord) {
      if (!start) start = at, valid = true;
      valid = valid && ok;
      last = p;
      joined = false;
    } else if (start && c == detail::kJoin && !joined) {
      joined = true;
    } else if (start) {
      emit();
    }
  }
  if (start) emit();
}

}  // namespace kit
