// Line wrapping for lines.h.
#pragma once

namespace filtra {

template <class F>
void wrapLine(std::string_view line, unsigned width, F&& piece) {
  const size_t max = width - 1;
  while (true) {
    // Walk characters (UTF-8 lead bytes) to find the byte where character max+1 starts and
    // the last blank among the first max+1 characters.
    size_t chars = 0, i = 0, lastBlank = std::string_view::npos;
    for (; i < line.size(); ++i) {
      if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
      if (chars == max + 1) break;
      if (line[i] == ' ') lastBlank = i;
      ++chars;
    }
    if (i >= line.size() && chars <= max) return piece(line);
    size_t cut = lastBlank;
    if (cut == std::string_view::npos) cut = line.find(' ', i);
    if (cut == std::string_view::npos) return piece(line);
    piece(line.substr(0, cut));
    line.remove_prefix(cut + 1);
  }
}

}  // namespace filtra
