// Opening and closing the real platform: the ncurses terminal, the system clock and the
// pseudo-terminal runner, with the terminal given back on every way out of the program.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace platform {

// A one-line error, without the program name, when standard input or output is not a
// terminal (the program then ends with status 2); nothing when both are.
std::optional<std::string> terminalProblem();

struct RealPlatform {
  std::unique_ptr<Terminal> terminal;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<CommandRunner> runner;
};

// Takes over the terminal and arms the restoring of it on exit, on SIGTERM, SIGHUP, SIGINT and
// SIGQUIT, on a crash and on an exception nobody catches. Throws std::runtime_error when the
// terminal cannot be used (the message says why). Open it once.
RealPlatform openRealPlatform();

// Gives the terminal back as it was. Safe to call more than once; destroying the platform's
// terminal does the same.
void closeRealPlatform();

}  // namespace platform
