// Viewing a file, and the copy, remove and rename tools with their sub-menu.
#include "console/answers.h"
#include "files/outcome.h"
#include "files/screens.h"
#include "shell/routines.h"

namespace files {

namespace {

// The title at row 14 and a hint line in LIGHT_RED on a fresh panel; prompts follow in WHITE_FG.
void toolScreen(shell::Session& s, const std::string& title, int hintRow, const std::string& hint) {
  filesFrame(s);
  panelText(s, 14, 4, s.pal().WHITE_FG, title);
  panelText(s, hintRow, 5, s.pal().LIGHT_RED, hint);
  s.colors(s.pal().WHITE_FG, s.pal().LIGHT_BLUE_BG);
}

// The end of every copy, remove and rename that gets past its first answer; the key box at the
// top leaves the lower panel, with the result lines and the command's messages, in view.
void closeTool(shell::Session& s) {
  shell::waitContinueTop(s);
  s.con.clearScreen();
}

// Whether a rename took effect: the new name is there, and the old one is gone unless the two
// differ only in case.
bool renamed(const shell::Session& s, const std::string& dir, const std::string& oldName,
             const std::string& newName) {
  bool sameName = console::upperCase(oldName) == console::upperCase(newName);
  return filesMatch(s.con, dir + newName) && (sameName || !filesMatch(s.con, dir + oldName));
}

// The result lines of a rename, the names in upper case.
void showRenamed(shell::Session& s, const std::string& oldName, const std::string& newName) {
  filesFrameOverOutput(s);
  panelText(s, 18, 15, s.pal().RED_FG, "Old filename was " + console::upperCase(oldName));
  s.at(20, 15, "New filename is " + console::upperCase(newName));
}

enum class Confirm { Done, No, Again };

// The question, the key and the command of a removal whose file check has passed.
Confirm confirmAndDelete(shell::Session& s, std::string deletePattern) {
  s.con.setColors(s.pal().WHITE_FG);
  deletePattern = console::upperCase(deletePattern);
  const std::string line = "DEL " + console::fileWord(deletePattern);
  s.at(17, 5, "Do you really want to DELETE " + deletePattern + " ( Y / N )?");
  std::string confirmKey = console::upperCase(s.con.waitKey());
  if (confirmKey == "N") return Confirm::No;
  if (confirmKey != "Y") return Confirm::Again;
  s.run(line);
  if (filesMatch(s.con, deletePattern)) return Confirm::Done;  // DEL's own report stays in view
  filesFrameOverOutput(s);
  panelText(s, 20, 15, s.pal().RED_FG, deletePattern + " Deleted");
  return Confirm::Done;
}

}  // namespace

void typeFile(shell::Session& s) {
  const shell::Palette& p = s.pal();
  filesFrame(s);
  s.colors(p.WHITE_FG, p.LIGHT_BLUE_BG);
  s.at(15, 5, s.st.pathHint);
  s.at(17, 5, "Type Ctrl-S to stop scrolling; any key to resume scroll.");
  std::string fileToView = ask(s, 19, 5, "Name of file to view: ");
  if (fileToView.empty()) return;
  s.colors(p.RED_FG, p.CYAN);
  const std::string line = "TYPE " + console::fileWord(fileToView);
  s.con.clearScreen();
  s.con.putText("", true);
  s.run(line);
  s.con.delaySeconds(2);
  shell::waitContinueTop(s);
}

void CopyRemoveRenameMenu(shell::Session& s) {
  filesFrame(s);
  s.colors(s.pal().WHITE_FG, s.pal().LIGHT_BLUE_BG);
  s.at(16, 25, "1. Copy File(s)");
  s.at(17, 25, "2. Remove File(s)");
  s.at(18, 25, "3. Rename File(s)");
  s.at(19, 25, "4. Return to File Menu");
  selectByNumber(s, 20, 31);
  int choice = readChoice(s, 4);
  if (choice == 0 || choice == 4) return;
  if (choice == 1) copyFiles(s);
  if (choice == 2) removeFiles(s);
  if (choice == 3) renameFiles(s);
  s.con.clearScreen();
}

void copyFiles(shell::Session& s) {
  toolScreen(s, "COPY FILES", 15, s.st.pathHint);
  std::string sourceFile = ask(s, 17, 5, "Source drive, path and filename(s): ");
  if (sourceFile.empty()) return;
  shell::checkFileThen(s, sourceFile, notFoundNarrow(), [&] {
    wipeBelowPrompt(s);
    std::string targetFile = ask(s, 19, 5, "Target drive, path and filename(s): ");
    s.run("COPY " + console::fileWord(sourceFile) + " " + console::fileWord(targetFile));
  });
  closeTool(s);
}

void removeFiles(shell::Session& s) {
  for (;;) {
    toolScreen(s, "DELETE FILES", 15, s.st.pathHint);
    std::string deletePattern = ask(s, 17, 5, "Target drive, path and filename: ");
    if (deletePattern.empty()) return;
    Confirm answer = Confirm::Done;
    shell::checkFileThen(s, deletePattern, notFoundNarrow(), [&] {
      wipeBelowPrompt(s);
      answer = confirmAndDelete(s, deletePattern);
    });
    if (answer == Confirm::No) return;
    if (answer == Confirm::Done) break;
  }
  closeTool(s);
}

void renameFiles(shell::Session& s) {
  toolScreen(s, "RENAME FILES", 16, "Type all drives and paths as: d:\\path  or drive as: d:");
  std::string renamePath = ask(s, 17, 5, "Drive and path: ");
  if (renamePath.empty()) return;
  std::string oldName = ask(s, 19, 5, "Old filename(s): ");
  if (oldName.empty()) return;
  std::string newName = ask(s, 20, 5, "New filename(s): ");
  if (newName.empty()) return;
  s.run("REN " + console::fileWord(renamePath + "\\" + oldName) + " " + console::fileWord(newName));
  if (renamed(s, renamePath + "\\", oldName, newName)) showRenamed(s, oldName, newName);
  closeTool(s);
}

}  // namespace files
