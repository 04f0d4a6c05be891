// The screens behind the main-menu tools that their menus call, and the small pieces the tool
// screens share.
#pragma once

#include <initializer_list>
#include <string>

#include "shell/file_check.h"
#include "shell/session.h"

namespace analysis {

// View and page.
void viewFileOneWay(shell::Session& s);
void pageFile(shell::Session& s);

// The fixed table of averages drawn beside a count, rows 10-21, in the colours in force.
void showComparisonTable(shell::Session& s);

// One printing layout, choice 1-4.
void printFile(shell::Session& s, int choice);

// Writes the pieces one after another from (row, col), each moved to the next row on its own
// when it does not fit in the rest of the row; a line end follows the last.
void putPieces(shell::Session& s, int row, int col, std::initializer_list<std::string> pieces);

// The listing wipe of the tools in the dialog box: rows 18-20, the main-menu frame's left part.
void wipeOverMainFrame(shell::Session& s);

}  // namespace analysis
