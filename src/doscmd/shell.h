// The command processor: runs one line ("doscmd /C line") or reads lines at the prompt
// "C:\PATH>" until EXIT or the end of input.
#pragma once

#include <string>
#include <string_view>

#include "doscmd/commands.h"
#include "doscmd/line_editor.h"

namespace doscmd {

class Shell {
 public:
  Shell();
  explicit Shell(dosfs::Drives drives);

  // Runs one line with the given standard handles; its exit status.
  int runLine(std::string_view line, int in = 0, int out = 1, int err = 2);
  // Prompts and runs lines from `in` until EXIT or end of input; the last status.
  int interactive(int in = 0, int out = 1, int err = 2);
  // The prompt PROMPT's "$" codes give ("C:\TEXTS>" for the default "$P$G").
  std::string prompt() const;

  ShellState& state() { return state_; }

 private:
  ShellState state_;
  LineEditor editor_;  // the prompt's editing and history on a terminal
};

// SIGINT sets the interrupted flag (so Ctrl-C ends the running internal command, not the
// processor) and SIGPIPE is ignored (a closed pipe is a write error).
void installSignalHandlers();

}  // namespace doscmd
