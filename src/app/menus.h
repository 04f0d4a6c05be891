// Wires the menu choices and the file menu into a session, so the shell never includes the
// tools that sit above it.
#pragma once

#include "shell/session.h"

namespace app {

void wireMenus(shell::Session& s);

}  // namespace app
