// The file menu (still to come): leads straight back to the main menu.
#include "files/files.h"

namespace files {

void showDirectory(shell::Session&) {}
void FileMenu(shell::Session&) {
  shell::enterMainMenu();
}

}  // namespace files
