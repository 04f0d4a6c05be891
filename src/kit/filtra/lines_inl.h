// Line wrapping for lines.h.
#pragma once

#include "kit/common/text.h"

namespace filtra {

template <class F>
void wrapLine(std::string_view line, unsigned width, F&& piece) {
  const size_t max = width - 1;
  while (true) {
    // Walk the characters to the first that would pass column max, noting the last blank up
    // to column max+1 (a blank there may be the break, since it is dropped).
    const char* begin = line.data();
    const char* end = begin + line.size();
    size_t cols = 0, over = std::string_view::npos, lastBlank = std::string_view::npos;
    for (const char* p = begin; p < end;) {
      const char* at = p;
      char32_t cp = kit::decodeChar(p, end);
      size_t w = kit::charWidth(cp);
      if (cp == ' ') lastBlank = static_cast<size_t>(at - begin);
      if (cols + w > max) {
        over = static_cast<size_t>(at - begin);
        break;
      }
      cols += w;
    }
    if (over == std::string_view::npos) return piece(line);
    size_t cut = lastBlank;
    if (cut == std::string_view::npos) cut = line.find(' ', over);
    if (cut == std::string_view::npos) return piece(line);
    piece(line.substr(0, cut));
    line.remove_prefix(cut + 1);
  }
}

}  // namespace filtra
