// The main-menu tools: the entry points of choices 3 to 9.
#pragma once

#include "shell/session.h"

namespace analysis {

void ViewMenu(shell::Session& s);            // 3
void countText(shell::Session& s);           // 4
void IndexFrequencyMenu(shell::Session& s);  // 5
void graphCharFrequency(shell::Session& s);  // 6
void makeConcordance(shell::Session& s);     // 7
void searchString(shell::Session& s);        // 8
void PrinterMenu(shell::Session& s);         // 9

}  // namespace analysis
