// Scripted sessions over a temporary drive B:, shared by the file-menu and main-menu tool
// tests: the drive, the answers typed, the commands they gave, and where the session ended.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/menus.h"
#include "support/fakes.h"

namespace qxtest::sessions {

// A temporary directory standing for drive B:, the current drive, with a few small files; so
// names without a drive land there too.
struct TempDrive {
  std::filesystem::path dir;
  TempDrive() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qxfilesXXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    ::setenv("QUARLEX_DRIVE_B", dir.c_str(), 1);
    ::setenv("QUARLEX_CURRENT_DRIVE", "B", 1);
    for (const char* name : {"in.txt", "A.TXT", "B.TXT", "one.bak", "two.bak"})
      write(name, "line\r\n");
  }
  ~TempDrive() {
    ::unsetenv("QUARLEX_DRIVE_B");
    ::unsetenv("QUARLEX_CURRENT_DRIVE");
    std::filesystem::remove_all(dir);
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
};

// Script items: "=text" is an answer typed and ended with Enter ("=" alone is the empty
// answer); anything else is one key.
inline void feed(Harness& h, const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    if (!item.empty() && item[0] == '=')
      h.term.type(item.substr(1));
    else
      h.term.keys({item});
  }
}

// Runs QUARLEX with its menus wired, the colour set, a main-menu choice and then the items.
inline void fromMainMenu(Harness& h, const std::string& choice,
                         const std::vector<std::string>& items) {
  app::wireMenus(h.s);
  h.term.keys({"y", choice});
  feed(h, items);
  h.runProgram();
}
// The command lines after the four of the start-up.
inline std::vector<std::string> toolLines(const Harness& h) {
  return {h.runner.lines.begin() + 4, h.runner.lines.end()};
}

// Where the session stands: "file menu", "main menu", "key wait" (a press-any-key box), or
// "other".
inline std::string landing(const Harness& h) {
  if (h.text(22, 33, 10) == "Files Menu") return "file menu";
  if (h.text(11, 35, 9) == "Main Menu") return "main menu";
  if (h.text(17, 46, 27) == "Type any key to continue..." ||
      h.text(4, 46, 27) == "Type any key to continue...")
    return "key wait";
  return "other";
}

}  // namespace qxtest::sessions
