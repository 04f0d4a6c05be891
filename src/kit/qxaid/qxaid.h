// QXAID's program: the help file found beside the programs, shown on the terminal.
#pragma once

#include <string>

namespace qxaid {

inline constexpr const char* kHelpFile = "QXAID.txt";

std::string helpPath();  // the help file in the installed data folder
int main(int argc, char** argv);

}  // namespace qxaid
