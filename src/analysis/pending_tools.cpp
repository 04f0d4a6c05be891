// Main-menu tools still to come: each returns at once to the main menu.
#include "analysis/analysis.h"

namespace analysis {

void ViewMenu(shell::Session&) {}
void countText(shell::Session&) {}
void IndexFrequencyMenu(shell::Session&) {}
void graphCharFrequency(shell::Session&) {}
void makeConcordance(shell::Session&) {}
void searchString(shell::Session&) {}
void PrinterMenu(shell::Session&) {}

}  // namespace analysis
