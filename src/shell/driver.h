// The program's start-up and the driver loop that every jump and function key unwinds to.
#pragma once

#include "shell/session.h"

namespace shell {

// Asks the monitor question, fills the palette and runs the start-up commands.
void startUp(Session& s);

// Runs the whole program: start-up, then menus, jumps and function keys until the quit.
// A failure that no trap catches leaves as console::Failure.
void runQuarlex(Session& s);

}  // namespace shell
