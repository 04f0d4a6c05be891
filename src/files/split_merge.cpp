// Splitting a file into numbered pieces, concatenating two files and merging two sorted
// files through a temporary file of the run's own on the default drive; with their two
// sub-menus.
#include "console/answers.h"
#include "files/outcome.h"
#include "files/screens.h"
#include "shell/routines.h"

namespace files {

namespace {

// Rows 13-22 blank, the title, the hint and the green line over the three prompts.
void joinScreen(shell::Session& s, const std::string& title, const std::string& typeBelow) {
  s.colors(s.pal().MAGENTA_FG, s.pal().LIGHT_BLUE_BG);
  shell::clearLowerRows(s);
  panelText(s, 14, 4, s.pal().WHITE_FG, title);
  panelText(s, 15, 5, s.pal().LIGHT_RED, s.st.pathHint);
  panelText(s, 16, 15, s.pal().LIGHT_GREEN, typeBelow);
  s.colors(s.pal().WHITE_FG, s.pal().LIGHT_BLUE_BG);
}

// Blanks the first 38 columns of three rows, where a listing stood.
void wipeRows(shell::Session& s, int first) {
  s.con.setColors(s.pal().MAGENTA_FG, s.pal().LIGHT_BLUE_BG);
  for (int row = first; row < first + 3; ++row) s.at(row, 1, std::string(38, ' '));
  s.con.setColors(s.pal().WHITE_FG);
}

// The three answers of a concatenation or merge; both inputs have passed the file check.
struct JoinNames {
  std::string first, second, result;
};

// Asks for the two inputs, checks each, then asks for the result and runs the join; false when
// an empty answer ended it before its closing key wait. Each step after a file check runs under
// that check's failure trap.
bool askAndJoin(shell::Session& s, const std::function<void(JoinNames&)>& join) {
  JoinNames n;
  n.first = ask(s, 17, 8, "First drive,path, and filename.ext: ");
  if (n.first.empty()) return false;
  bool backOut = false;
  auto askResultAndJoin = [&] {
    wipeRows(s, 19);
    n.result = ask(s, 19, 8, "Resulting drive,path, and filename.ext: ");
    join(n);
  };
  auto askSecond = [&] {
    wipeRows(s, 18);
    n.second = ask(s, 18, 8, "Second drive,path, and filename.ext: ");
    backOut = n.second.empty();
    if (!backOut) shell::checkFileThen(s, n.second, notFoundWide(), askResultAndJoin);
  };
  shell::checkFileThen(s, n.first, notFoundWide(), askSecond);
  return !backOut;
}

// The closing lines of a join, the names in upper case.
void joinResult(shell::Session& s, const JoinNames& n, const std::string& done) {
  s.colors(s.pal().MAGENTA_FG, s.pal().LIGHT_BLUE_BG);
  shell::clearLowerRows(s);
  s.colors(s.pal().WHITE_FG, s.pal().LIGHT_BLUE_BG);
  s.at(16, 4,
       "Files " + console::upperCase(n.first) + " and " + console::upperCase(n.second) +
           " have been " + done);
  s.at(17, 4, "in file: ");
  // Without a result name COPY appends the second file to the first, which is then the result.
  const std::string& result = n.result.empty() ? n.first : n.result;
  panelText(s, 17, 13, s.pal().LIGHT_RED, console::upperCase(result));
}

}  // namespace

void SplitCombineMenu(shell::Session& s) {
  int choice = returnMenu(s, "FILE SPLITTER / COMBINER / MERGER",
                          {"1.  Split Files      2.  Combine / Merge Files"});
  if (choice == 0 || choice == 3) return;
  if (choice == 1) splitFile(s);
  if (choice == 2) CombineMergeMenu(s);
  s.con.clearScreen();
}

void CombineMergeMenu(shell::Session& s) {
  int choice = returnMenu(
      s, " -- FILE COMBINER / MERGER --",
      {"1. Concatenate Files (Tag front of file2 on end of file1)", "2. Merge Sorted Files "});
  if (choice == 0 || choice == 3) return;
  if (choice == 1) combineFiles(s);
  if (choice == 2) mergeFiles(s);
  s.con.clearScreen();
}

void splitFile(shell::Session& s) {
  const shell::Palette& p = s.pal();
  filesFrame(s);
  panelText(s, 14, 4, p.WHITE_FG, "SPLIT FILES INTO SMALLER FILES");
  panelText(s, 15, 5, p.LIGHT_RED, s.st.pathHint);
  s.at(16, 5, "NOTE: New files will sent to drive of original file.");
  s.colors(p.WHITE_FG, p.LIGHT_BLUE_BG);
  std::string sourceFile = ask(s, 17, 8, "Source drive,path, and filename.ext: ");
  if (sourceFile.empty()) return;
  shell::checkFileThen(s, sourceFile, notFoundWide(), [&] {
    wipeBelowPrompt(s);
    std::string sizeText = ask(s, 18, 8, "Output file size in bytes (default is 2000 bytes): ");
    if (sizeText.empty()) sizeText = "2000";
    s.colors(p.WHITE_FG, p.LIGHT_BLUE_BG);
    WriteCheck piece(s.con, firstPieceName(sourceFile));
    s.run("SKIVER " + console::fileWord(sourceFile) + " " + console::argumentWord(sizeText) +
          " -r");
    if (!piece.written()) return;  // the tool's refusal stays in view
    filesFrameOverOutput(s);
    s.colors(p.WHITE_FG, p.LIGHT_BLUE_BG);
    s.at(16, 4, "Your source file has been split into files with numbered");
    s.at(17, 4, "extensions (ie. filename.1, filename.2, etc).");
  });
  shell::waitContinueTop(s);
}

void combineFiles(shell::Session& s) {
  joinScreen(s, "COMBINE FILES", "Type Below Files to Combine ");
  bool asked = askAndJoin(s, [&](JoinNames& n) {
    // Without a result name the command processor appends to the first file.
    WriteCheck result(s.con, n.result.empty() ? n.first : n.result);
    s.run("COPY " + console::fileWord(n.first) + "+" + console::fileWord(n.second) + " " +
          console::fileWord(n.result));
    if (result.written()) joinResult(s, n, "combined");
  });
  if (asked) shell::waitContinueTop(s);
}

void mergeFiles(shell::Session& s) {
  joinScreen(s, " -- MERGE FILES --", "Type Below Files to Merge ");
  bool asked = askAndJoin(s, [&](JoinNames& n) {
    // A name of this run's own where the original's fixed TEMP stood, so that two merges on one
    // drive never read each other's; it is removed when the merge is done.
    const std::string temp = s.con.temporaryName(s.st.defaultDrive);
    struct Removed {
      const console::Console& con;
      const std::string& name;
      ~Removed() { con.removeFile(name); }
    } removed{s.con, temp};
    const std::string join =
        "COPY " + console::fileWord(n.first) + "+" + console::fileWord(n.second) + " " + temp;
    const std::string sort = "ORDNA  <" + temp + " >" + console::fileWord(n.result);
    s.con.clearScreen();
    WriteCheck joined(s.con, temp);
    s.run(join);
    if (!joined.written()) return;  // never sort what an earlier run left under that name
    s.con.clearScreen();
    WriteCheck result(s.con, n.result);
    s.run(sort);
    if (result.written()) joinResult(s, n, "MERGED");
  });
  if (asked) shell::waitContinueTop(s);
}

}  // namespace files
