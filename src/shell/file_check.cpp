// The file check with its failure trap and not-found handling, written once for every tool.
#include "shell/file_check.h"

namespace shell {

// Lists the files matching an answer, then runs the tool's remaining work under the same catch, so
// a console::Failure from either gives false. Only number 53 draws the caller's not-found lines,
// which the two builders below can supply.
bool checkFileThen(Session& s, const std::string& answer, const std::vector<NotFoundLine>& notFound,
                   const std::function<void()>& rest) {
  s.st.fileCheckPattern = answer;
  try {
    s.con.listFiles(s.st.fileCheckPattern);
    rest();
    return true;
  } catch (const console::Failure& failure) {
    if (failure.number == 53) {
      s.colors(s.pal().WHITE_FG, s.pal().LIGHT_BLUE_BG);
      for (const NotFoundLine& line : notFound) s.at(line.row, line.col, line.text);
    }
    return false;
  }
}

std::vector<NotFoundLine> notFoundTwoLines(int firstWidth, int secondWidth) {
  std::string first = "File not found -- Check Directory";
  std::string second = "    or type again";
  // The larger size wins, so a small width never cuts the text: 33 characters become 40 for width
  // 40 but stay 33 for width 20.
  first.resize(std::max<size_t>(first.size(), firstWidth), ' ');
  second.resize(std::max<size_t>(second.size(), secondWidth), ' ');
  return {{17, 5, first}, {18, 5, second}};
}

std::vector<NotFoundLine> notFoundOneLine(int row, int col) {
  return {{row, col, "File not found -- Check Directory"}};
}

void wipeListing(Session& s, std::initializer_list<int> rows, int edgeFg, int edgeBg, int blanks) {
  s.con.setColors(s.pal().WHITE_FG, s.pal().WHITE_BG);
  for (int row : rows) s.at(row, 1, "  ");
  s.con.setColors(edgeFg, edgeBg);
  // Must follow the blanking above, whose two spaces also cover column 2, where the edge goes.
  for (int row : rows) s.at(row, 2, "║" + std::string(blanks, ' '));
  s.con.setColors(s.pal().WHITE_FG);
}

}  // namespace shell
