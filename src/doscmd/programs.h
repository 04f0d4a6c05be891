// Finding and starting programs: the kit's directory first, then the absolute directories of
// PATH, names matched without regard to case, never the current directory; programs start by
// execve with their arguments as words, never through a shell.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "dosfs/dosfs.h"

namespace doscmd {

// What a command word names: a batch file (read by the processor itself) or a host program.
// The current folder is searched for batch files only; then the kit's directory and PATH, each
// directory for a program and then NAME.BAT. A DOS command's name never names a host program.
struct Command {
  std::string path;
  bool batch = false;
};
std::optional<Command> findCommand(const dosfs::Drives& drives, const std::string& word);
// Whether a word (any case, any path, ".COM"/".EXE"/".BAT" or none) is the name of one of DOS
// 6.22's internal or standard external commands.
bool isDosCommandName(const std::string& word);

// Whether a command word names a command processor: COMMAND (with .COM or a path), or the
// program COMSPEC names (a batch file's %COMSPEC%). Such a line runs in a fresh copy of this
// processor, never another program; its arguments are the words after the name, "/C line"
// keeping the line as it stands.
bool namesProcessor(const std::string& word);
std::string processorPath();
std::vector<std::string> processorArgs(const std::string& tail);

// The host path of the program a command word names, or nothing. A word with a drive or a
// backslash names the program's own path on a drive.
std::optional<std::string> findProgram(const dosfs::Drives& drives, const std::string& word);

struct Spawn {
  std::string path;
  std::vector<std::string> argv;  // argv[0] included
  int in = 0, out = 1, err = 2;
  std::string cwd;  // host directory to start in
  // Handed over as QUARLEX_CURRENT_DRIVE and, for each drive, QUARLEX_CWD_A ... D (the host
  // directory of its current directory), so a program sees the drives as the processor does.
  const dosfs::Drives* drives = nullptr;
};
// Starts the program as one of the running line's (forkStage); -1 when fork fails. The
// child's other descriptors are closed.
pid_t startProgram(const Spawn& s);
// Waits for a stage (of startProgram or forkStage); its exit status (128 + signal when killed).
int waitProgram(pid_t pid);

// Started in place of a printer when no printer command exists: {kKeepPrintedJob, folder} keeps
// what it reads in a new file of the folder, named by date and time, and says so on its error
// output. Never a host path, which always starts with "/".
inline const std::string kKeepPrintedJob = "keep the printed job";

// The printer command: QUARLEX_PRINTER split at blanks, or lp where it is installed; without
// either, the stand-in that keeps the job in the user's data folder (quarlex/printed).
std::optional<std::vector<std::string>> printerCommand(const dosfs::Drives& drives);

}  // namespace doscmd
