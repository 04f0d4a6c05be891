// quarlex: the menu system. Takes over the terminal, runs the menus until F10 and Y, and gives
// the terminal back as it was on every way out.
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/menus.h"
#include "console/console.h"
#include "platform/real.h"
#include "shell/driver.h"

namespace {

// Answers the two information switches, refuses an unusable terminal, then builds the platform,
// the console on it and the session on that, and runs the menus. Once the platform is being
// opened, each handled way out calls closeRealPlatform before anything goes to stderr. Only the
// first argument is looked at, and any other value starts the menus.
const char kUsage[] =
    "Usage: quarlex            start the menus on this terminal\n"
    "       quarlex --help     this text\n"
    "       quarlex --version  the version\n"
    "QUARLEX is a full-screen, menu-driven front end for the kit's text-study tools:\n"
    "word and sentence counts, word indexes and frequency lists, character frequencies,\n"
    "searches, concordances, file management and printing. It needs a terminal of at\n"
    "least 80 columns by 25 rows on standard input and output. Commands run through\n"
    "the command processor named by COMSPEC (by default the doscmd installed with it).\n"
    "Settings are environment variables: QUARLEX_DRIVE_A to QUARLEX_DRIVE_D (the host\n"
    "directory each drive stands for), QUARLEX_CURRENT_DRIVE, QUARLEX_PRINTER (the\n"
    "command that receives what is printed), VISUAL and EDITOR, COPYCMD.\n"
    "Exit status: 0 after F10 and Y, 1 a failure, 2 not a usable terminal.\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before the terminal is looked at, so they work from a pipe or a script.
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    // Output is buffered, so a failed write, such as to a full disk, may show only at the flush;
    // it then gives status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("quarlex " QX_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (auto problem = platform::terminalProblem()) {
    std::fprintf(stderr, "quarlex: %s\n", problem->c_str());
    return 2;
  }
  try {
    platform::RealPlatform real = platform::openRealPlatform();
    console::Console con(*real.terminal, *real.clock, *real.runner);
    shell::Session session(con);
    // The menus are wired before the run, since the shell reaches the tools only through the
    // session.
    app::wireMenus(session);
    try {
      shell::runQuarlex(session);
      con.present();
    } catch (const console::Failure& failure) {
      // The terminal is given back first, so the message lands on the user's own screen and not on
      // the menus'.
      platform::closeRealPlatform();
      std::fprintf(stderr, "quarlex: stopped by failure %d (%s)\n", failure.number,
                   console::failureText(failure.number).c_str());
      return 1;
    }
    platform::closeRealPlatform();
  } catch (const std::exception& e) {
    // This also covers an exception from opening the platform; by now the try block's console and
    // session are already destroyed.
    platform::closeRealPlatform();
    std::fprintf(stderr, "quarlex: %s\n", e.what());
    return 1;
  }
  return 0;
}
