// The real command runner: the program runs in an 80x25 pseudo-terminal whose screen libvterm
// keeps inside ours; our keys go to it until it ends, and its cells and cursor stay.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

// Ends the process group of the command running in a child terminal, if any (hang-up, then
// continue so a stopped one sees it). Async-signal-safe: the signal handlers that end the
// program call it.
void endRunningChild();

class PtyRunner : public CommandRunner {
 public:
  RunError run(const std::vector<std::string>& argv, Screen& screen, uint8_t fg, uint8_t bg,
               bool blink, Terminal& terminal) override;
};

// The environment a child terminal's program gets: ours, with the terminal type and a UTF-8
// locale set, and the size and terminal-multiplexer variables that would mislead it removed.
std::vector<std::string> childEnvironment(char** environ);

// The program file to start: a name with a slash as it is, else the first match on PATH.
std::optional<std::string> findProgram(const std::string& name, const char* path);

}  // namespace platform
