// The function-key operations and the file menu's exit; each abandons the screen it interrupted
// and ends in a menu.
#pragma once

#include "shell/session.h"

namespace shell {

void showHelp(Session& s);            // F1
void showInformation(Session& s);     // F2
void editWithEditor(Session& s);      // F3
void selectDefaultDrive(Session& s);  // F4
void showDefaultNames(Session& s);    // F5, in the variant the last menu loop bound
void exitToDos(Session& s);           // F9
void confirmQuit(Session& s);         // F10
[[noreturn]] void leaveFileMenu(Session& s);

// Runs the operation bound to a function key; it ends by a jump.
void runFunctionKey(Session& s, int key);

}  // namespace shell
