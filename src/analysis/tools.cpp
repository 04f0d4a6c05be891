// The small pieces the tool screens share: prompts, texts in pieces, key polls, the wipe.
#include "analysis/tools.h"

#include "shell/routines.h"

namespace analysis {

std::string ask(shell::Session& s, int row, int col, const std::string& prompt) {
  s.con.moveCursor(row, col);
  return s.con.inputField(prompt);
}

void putPieces(shell::Session& s, int row, int col, std::initializer_list<std::string> pieces) {
  s.con.moveCursor(row, col);
  size_t left = pieces.size();
  for (const std::string& piece : pieces) s.con.putText(piece, --left == 0);
}

void wipeOverMainFrame(shell::Session& s) {
  shell::wipeListing(s, {18, 19, 20}, s.pal().BLACK_FG, s.pal().MAGENTA_BG, 38);
}

}  // namespace analysis
