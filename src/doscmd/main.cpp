// doscmd: the DOS-compatible command processor. "doscmd /C line" runs one line and exits with
// its status; "doscmd" alone prompts for lines until EXIT.
#include <cstdio>
#include <string>

#include "doscmd/shell.h"

namespace {

// Runs DOS command lines through a single Shell. Help and version requests are answered first and
// touch neither the signal handlers nor the Shell. After that a line given with /C or /K goes
// through runLine, and the prompt loop of interactive follows for /K or when neither switch is
// present. The exit status is that of the line, or what the loop returns.
const char kUsage[] =
    "Usage: doscmd               prompt for command lines until EXIT\n"
    "       doscmd /C line       run one command line and exit with its status\n"
    "       doscmd /K line       run one command line, then prompt for more\n"
    "       doscmd --help, /?    this text\n"
    "       doscmd --version     the version\n"
    "The QUARLEX command processor runs each line the DOS way: its internal commands\n"
    "(DIR, TYPE, COPY, DEL, REN, FIND, SORT, CD, MD, RD, CLS, ECHO, VER, EXIT, the drive\n"
    "changes A: to D: and more), redirection with <, > and >>, pipes with |, and the\n"
    "devices NUL, CON, PRN, PRN: and LPT1. Any other name runs a program: the kit's\n"
    "directory first, then PATH, never the current directory. No line is handed to a\n"
    "shell. Drives are host directories: QUARLEX_DRIVE_A to QUARLEX_DRIVE_D set them,\n"
    "and C: is the host root unless QUARLEX_DRIVE_C is set.\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before anything else, terminal or not, like every tool of the kit.
  if (argc > 1) {
    std::string first = argv[1];
    if (first == "--help" || first == "/?") {
      std::fputs(kUsage, stdout);
      // The flush brings out a failed write, such as a full disk, which then gives status 1.
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (first == "--version") {
      std::fputs("doscmd " QX_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  doscmd::installSignalHandlers();
  doscmd::Shell shell;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "/C" || a == "/c" || a == "/K" || a == "/k") {
      std::string line;
      // Joins the remaining arguments with single blanks: /C DIR A: gives "DIR A:".
      for (int j = i + 1; j < argc; ++j) {
        if (j > i + 1) line.push_back(' ');
        line.append(argv[j]);
      }
      int status = shell.runLine(line);
      // After /K EXIT no prompt follows, since the line has already asked to leave.
      if (a == "/C" || a == "/c" || shell.state().exitRequested) return status;
      return shell.interactive();
    }
  }
  return shell.interactive();
}
