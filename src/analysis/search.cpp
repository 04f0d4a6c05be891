// Finding the lines of a text that hold a string: the numbered matches go to a results file,
// which is then shown.
#include "analysis/analysis.h"
#include "analysis/tools.h"
#include "console/answers.h"
#include "console/console.h"
#include "files/outcome.h"
#include "shell/routines.h"

namespace analysis {

namespace {

// The file to search as FIND's word: FIND takes its one quoted word as the string, so a name
// with a blank in its last part goes as that file's DOS short name, which names the same file.
std::string findWord(const shell::Session& s, const std::string& answer) {
  std::string name = console::fileName(answer);
  if (name.find_first_of(" \t") == std::string::npos) return name;
  size_t cut = name.find_last_of("\\:") + 1;  // npos + 1 is 0
  if (name.find_first_of(" \t") < cut) return console::fileWord(name);
  dosfs::Search found = s.con.findFiles(name);
  if (found.entries.size() != 1 || found.entries[0].isDir) return console::fileWord(name);
  return name.substr(0, cut) + found.entries[0].shortName;
}

// Results shown down to row 23 or further move up, as more output would have scrolled them,
// so that the closing lines on rows 23 and 24 cover none of them.
void keepRowsForClosingLines(shell::Session& s) {
  const platform::Screen& screen = s.con.screen();
  int lastRow = screen.cursorCol > 1 ? screen.cursorRow : screen.cursorRow - 1;
  for (; lastRow > 22; --lastRow) {
    s.con.moveCursor(platform::kRows, 1);
    s.con.putText("", true);
  }
}

// The results file and the string, the search and its display; false when the results file
// is left empty (the operation then goes back without a key wait).
bool searchAndShow(shell::Session& s, const std::string& fileToSearch) {
  const shell::Palette& p = s.pal();
  shell::wipeListing(s, {18, 19, 20}, p.RED_FG, p.CYAN, 38);
  s.colors(p.RED_FG, p.CYAN);
  std::string searchResultsFile =
      ask(s, 15, 3, " d:\\path\\filename.ext of file for search results: ");
  if (searchResultsFile.empty()) return false;
  searchResultsFile = console::upperCase(searchResultsFile);
  s.at(17, 4, " Using caps. where appropriate, type the character string you wish to find.");
  s.at(18, 4, shell::repeat("═", 72));
  std::string searchText = ask(s, 19, 4, "     Type here and Enter: ");
  const std::string line = "find /n " + console::searchString(searchText) + " " +
                           findWord(s, fileToSearch) + " > " + console::fileWord(searchResultsFile);
  s.con.clearScreen();
  files::WriteCheck results(s.con, searchResultsFile);
  s.run(line);
  if (!results.written()) return true;  // the search's message stays in view
  s.con.clearScreen();
  s.run("type " + console::fileWord(searchResultsFile));
  s.colors(p.RED_FG, p.CYAN);
  keepRowsForClosingLines(s);
  s.at(23, 1, "   " + shell::repeat("═", 76));
  putPieces(
      s, 24, 1,
      {"    Search results on file as: ", searchResultsFile, "  Use View Utility to see results"});
  s.con.delaySeconds(2);
  return true;
}

}  // namespace

void searchString(shell::Session& s) {
  const shell::Palette& p = s.pal();
  s.colors(p.RED_FG, p.CYAN);
  shell::drawMenuFrame(s);
  s.at(12, 4, s.st.pathHint);
  std::string fileToSearch = ask(s, 14, 4, " d:\\path\\filename.ext of file to search: ");
  if (fileToSearch.empty()) return;
  s.con.moveCursor(18, 1);
  bool goOn = true;
  shell::checkFileThen(s, fileToSearch, shell::notFoundOneLine(16, 5),
                       [&] { goOn = searchAndShow(s, fileToSearch); });
  if (goOn) shell::waitContinue(s);
}

}  // namespace analysis
