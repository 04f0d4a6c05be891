// The screens of the file menu, called by its dispatch and sub-menus, and the pieces they
// share: the lower panel's frame, the sub-menus' key loop and the file check's texts.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "shell/file_check.h"
#include "shell/session.h"

namespace files {

// Directories.
void DirectoryMenu(shell::Session& s);
void showDirectoryTree(shell::Session& s);
void listDirectory(shell::Session& s);

// View, copy, remove and rename.
void typeFile(shell::Session& s);
void CopyRemoveRenameMenu(shell::Session& s);
void copyFiles(shell::Session& s);
void removeFiles(shell::Session& s);
void renameFiles(shell::Session& s);

// ASCII and case conversion.
void AsciiMenu(shell::Session& s);
void CaseMenu(shell::Session& s);
void makeFileAscii(shell::Session& s);
void makeWordStarAscii(shell::Session& s);
void asciiizeAddCrs(shell::Session& s);
void convertToUpper(shell::Session& s);
void convertToLower(shell::Session& s);

// Split, combine and merge.
void SplitCombineMenu(shell::Session& s);
void CombineMergeMenu(shell::Session& s);
void splitFile(shell::Session& s);
void combineFiles(shell::Session& s);
void mergeFiles(shell::Session& s);

// Keyword lists and line numbering.
void KeywordListMenu(shell::Session& s);
void makeEmbeddedStringList(shell::Session& s);
void makeWordsOnlyList(shell::Session& s);
void numberLines(shell::Session& s);

// The lower panel: the double-line frame at rows 13-22 in MAGENTA_FG on LIGHT_BLUE_BG.
void filesFrame(shell::Session& s);
// The same frame drawn again over what a command wrote: the columns beside it, 1 and 80, are
// made the backdrop again too, so that nothing of that output is left at its edges.
void filesFrameOverOutput(shell::Session& s);
// Writes a text at (row, col) in fg on LIGHT_BLUE_BG, border BLUE_BG.
void panelText(shell::Session& s, int row, int col, int fg, const std::string& text);
// "Select by number" in BLINK_LIGHT_RED on LIGHT_BLUE_BG at (row, col).
void selectByNumber(shell::Session& s, int row, int col);

// A hub of the file menu's build (the file menu, the corpus menu): the screen cleared, the
// header with its date, legend and the title row 11, and the lower panel's frame.
void drawHubScreen(shell::Session& s, const std::string& titleRow);
// One pass of such a hub: its function keys armed, the clock refreshed, "Select by number",
// and the key polled ("" for none).
std::string hubPassKey(shell::Session& s, shell::F5Variant f5);

// A sub-menu's key loop: polls until a key arrives; Esc gives 0, a digit 1..highest its value,
// and any other key beeps once and is not taken.
int readChoice(shell::Session& s, int highest);

// The menus with two choices and "3. Return to File Menu": the title at row 14, the choice
// lines from row 16 at column 20; the choice read, 0 for Esc.
int returnMenu(shell::Session& s, const std::string& title,
               std::initializer_list<std::string> choiceLines);

// The wipe of a listing below a prompt on row 17: rows 18-20 of the frame to column 40.
void wipeBelowPrompt(shell::Session& s);
// The not-found texts of the tools whose first line covers their prompt to column 41.
std::vector<shell::NotFoundLine> notFoundNarrow();

using shell::ask;

// The usual not-found texts of the tools that pad to 52 and 33 columns.
std::vector<shell::NotFoundLine> notFoundWide();

}  // namespace files
