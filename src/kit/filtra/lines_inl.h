// Line wrapping for lines.h.
#pragma once

#include "kit/common/text.h"

namespace filtra {

// Where the first piece of a line ends: the byte of the first character past column max
// (npos when the whole line fits), with the last blank up to it in lastBlank (npos if none).
inline size_t wrapOverflow(std::string_view line, size_t max, size_t& lastBlank) {
  const char* begin = line.data();
  const char* end = begin + line.size();
  size_t cols = 0;
  lastBlank = std::string_view::npos;
  for (const char* p = begin; p < end;) {
    const char* at = p;
    char32_t cp = kit::decodeChar(p, end);
    size_t w = kit::charWidth(cp);
    if (cp == ' ') lastBlank = static_cast<size_t>(at - begin);  // a blank there may be the break
    if (cols + w > max) return static_cast<size_t>(at - begin);
    cols += w;
  }
  return std::string_view::npos;
}

template <class F>
void wrapLine(std::string_view line, unsigned width, F&& piece) {
  const size_t max = width - 1;
  while (true) {
    size_t lastBlank;
    size_t over = wrapOverflow(line, max, lastBlank);
    if (over == std::string_view::npos) return piece(line);
    size_t cut = lastBlank;
    if (cut == std::string_view::npos) cut = line.find(' ', over);
    if (cut == std::string_view::npos) return piece(line);
    piece(line.substr(0, cut));
    line.remove_prefix(cut + 1);
  }
}

}  // namespace filtra
