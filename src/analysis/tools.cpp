// The small pieces the tool screens share: texts in pieces and the listing wipe.
#include "analysis/tools.h"

#include "shell/routines.h"

namespace analysis {

void putPieces(shell::Session& s, int row, int col, std::initializer_list<std::string> pieces) {
  s.con.moveCursor(row, col);
  size_t left = pieces.size();
  for (const std::string& piece : pieces) s.con.putText(piece, --left == 0);
}

void wipeOverMainFrame(shell::Session& s) {
  shell::wipeListing(s, {18, 19, 20}, s.pal().BLACK_FG, s.pal().MAGENTA_BG, 38);
}

}  // namespace analysis
