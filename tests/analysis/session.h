// Scripted main-menu sessions: the file-menu helpers, and where a session stands once a tool
// may have left its key-wait box over the main screen.
#pragma once

#include "files/session.h"

namespace analysistest {

using filestest::fromMainMenu;
using filestest::TempDrive;
using filestest::toolLines;

// "key wait" (a press-any-key box at the top or the bottom), "main menu", or "other".
inline std::string landing(const qxtest::Harness& h) {
  if (h.text(17, 46, 27) == "Type any key to continue..." ||
      h.text(4, 46, 27) == "Type any key to continue...")
    return "key wait";
  return filestest::landing(h);
}

}  // namespace analysistest
