// doscmd: the DOS-compatible command processor. "doscmd /C line" runs one line and exits with
// its status; "doscmd" alone prompts for lines until EXIT.
#include <string>

#include "doscmd/shell.h"

int main(int argc, char** argv) {
  doscmd::installSignalHandlers();
  doscmd::Shell shell;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "/C" || a == "/c" || a == "/K" || a == "/k") {
      std::string line;
      for (int j = i + 1; j < argc; ++j) {
        if (j > i + 1) line.push_back(' ');
        line.append(argv[j]);
      }
      int status = shell.runLine(line);
      if (a == "/C" || a == "/c" || shell.state().exitRequested) return status;
      return shell.interactive();
    }
  }
  return shell.interactive();
}
