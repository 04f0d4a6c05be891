// The file menu and its tools: the entry points the main menu and the driver call.
#pragma once

#include "shell/session.h"

namespace files {

void showDirectory(shell::Session& s);          // main-menu choice 1
[[noreturn]] void FileMenu(shell::Session& s);  // main-menu choice 2; drawn afresh

}  // namespace files
