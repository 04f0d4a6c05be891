// The main menu: drawing the main screen and its loop; the header pieces the file menu shares.
#pragma once

#include "shell/session.h"

namespace shell {

// Draws the main screen (after a clear and the backdrop when fresh) and runs its loop; never
// returns: choices return into it, and everything else leaves by a jump.
[[noreturn]] void runMainMenu(Session& s, bool fresh);

// Rows 3-9 of the header, the same on the main screen and the file menu.
void drawHeaderLegend(Session& s);
// The maker's notice of the header, blank-padded to its 44-column field.
std::string noticeField();

// Disarms F1-F5, F9 and F10, binds them (F5 to the given variant) and arms them again.
void armFunctionKeys(Session& s, F5Variant f5);

}  // namespace shell
