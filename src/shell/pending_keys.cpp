// Function-key operations still to come: each leads straight back to the main menu.
#include "shell/function_keys.h"

namespace shell {

void showHelp(Session&) {
  enterMainMenu();
}
void showInformation(Session&) {
  enterMainMenu();
}
void editWithEditor(Session&) {
  enterMainMenu();
}
void selectDefaultDrive(Session&) {
  enterMainMenu();
}
void showDefaultNames(Session&) {
  enterMainMenu();
}
void exitToDos(Session&) {
  enterMainMenu();
}

}  // namespace shell
