// The help text: topics read from the data file installed beside the programs. A line "@ Title"
// starts a topic; the lines after it, up to the next such line, are its text; lines starting
// with "#" before the first topic are comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qxaid {

struct Topic {
  std::string title;
  std::vector<std::string> lines;  // as written; wrapped when shown
};

std::vector<Topic> parseBook(std::string_view text);

// A paragraph line broken at blanks into lines of at most width columns (a word longer than
// the width is cut); an empty line stays one empty line.
std::vector<std::string> wrapText(const std::string& line, int width);

}  // namespace qxaid
