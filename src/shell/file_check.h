// The file check that tools make before their command runs: the answer is listed (the listing
// is the existence test), and one failure trap covers the rest of the operation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/session.h"

namespace shell {

// A text the not-found handling writes for failure 53, at its row and column.
struct NotFoundLine {
  int row, col;
  std::string text;
};

// Copies the answer into fileCheckPattern, arms the trap and lists the answer; when something
// matched, runs the rest of the operation under the same trap. Any failure inside leads to the
// not-found handling: the lines in WHITE_FG on LIGHT_BLUE_BG for 53, nothing for any other
// number. Returns false when a failure ended the operation early (it then goes on at its common
// exit). Jumps and function keys pass through untouched.
bool checkFileThen(Session& s, const std::string& answer, const std::vector<NotFoundLine>& notFound,
                   const std::function<void()>& rest);

// The not-found lines most screens use: row 17 and row 18 from column 5, the first padded
// with blanks to firstWidth and the second ("    or type again") to secondWidth.
std::vector<NotFoundLine> notFoundTwoLines(int firstWidth, int secondWidth);
// The one-line form of the main-menu tools: "File not found -- Check Directory" at (row, col).
std::vector<NotFoundLine> notFoundOneLine(int row, int col);

// The listing wipe: on each row, two blanks at column 1 in WHITE_FG on WHITE_BG, then at
// column 2 the frame edge "║" and the given number of blanks in the frame's colours; the
// foreground is left WHITE_FG on the frame's background.
void wipeListing(Session& s, std::initializer_list<int> rows, int edgeFg, int edgeBg, int blanks);

}  // namespace shell
