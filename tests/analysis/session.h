// Scripted main-menu sessions: the shared sessions of support/sessions.h, and where a session
// stands once a tool may have left its key-wait box over the main screen.
#pragma once

#include <fstream>
#include <functional>

#include "support/sessions.h"

namespace analysistest {

using qxtest::sessions::fromMainMenu;
using qxtest::sessions::TempDrive;
using qxtest::sessions::toolLines;

// A runner that does what a line's output redirection would on drive B: (the current drive):
// ">" writes the target anew, ">>" adds a line to it. Other drives and devices are left alone.
inline std::function<void(const std::string&, platform::Screen&)> writesTheResult(
    const TempDrive& drive) {
  return [&drive](const std::string& line, platform::Screen&) {
    size_t at = line.rfind('>');
    if (at == std::string::npos) return;
    bool append = at > 0 && line[at - 1] == '>';
    std::string name = line.substr(at + 1);
    name.erase(0, name.find_first_not_of(" \""));
    name.erase(name.find_last_not_of(" \"") + 1);
    if (name.size() > 1 && name[1] == ':') {
      if (name[0] != 'B' && name[0] != 'b') return;
      name.erase(0, 2);
    }
    if (name.empty() || name.rfind("PRN", 0) == 0) return;
    std::ofstream(drive.dir / name, append ? std::ios::app : std::ios::trunc) << "result\r\n";
  };
}

// "key wait" (a press-any-key box at the top or the bottom), "main menu", or "other".
inline std::string landing(const qxtest::Harness& h) {
  if (h.text(17, 46, 27) == "Type any key to continue..." ||
      h.text(4, 46, 27) == "Type any key to continue...")
    return "key wait";
  return qxtest::sessions::landing(h);
}

}  // namespace analysistest
