// Reading the help file into topics, and word wrapping of its lines.
#include "kit/qxaid/book.h"

namespace qxaid {

std::vector<Topic> parseBook(std::string_view text) {
  std::vector<Topic> topics;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? nl : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() >= 2 && line.substr(0, 2) == "@ ") {
      topics.push_back(Topic{std::string(line.substr(2)), {}});
    } else if (!topics.empty()) {
      topics.back().lines.emplace_back(line);
    }
  }
  for (Topic& t : topics)  // blank lines at the end of a topic are only spacing in the file
    while (!t.lines.empty() && t.lines.back().empty()) t.lines.pop_back();
  return topics;
}

// Columns taken by UTF-8 text, one per character (the help text has no wide characters).
static int columns(std::string_view s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The byte length of the first n characters.
static size_t prefixBytes(std::string_view s, int n) {
  size_t i = 0;
  for (int k = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && k++ == n) break;
  }
  return i;
}

std::vector<std::string> wrapText(const std::string& line, int width) {
  std::vector<std::string> out;
  std::string_view rest = line;
  while (columns(rest) > width) {
    size_t cut = prefixBytes(rest, width);
    size_t blank = rest.substr(0, cut + 1).rfind(' ');
    if (blank != std::string_view::npos && blank > 0) cut = blank;
    out.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  out.emplace_back(rest);
  return out;
}

}  // namespace qxaid
