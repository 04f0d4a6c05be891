// HUESET's program: nothing to set up on a terminal.
#include "kit/hueset/hueset.h"

#include "kit/common/tool.h"

// Hands the command line to kit::run with its own help text; the callback gives allowSwitches an
// empty list, then returns 0 and prints nothing.
int hueset::main(int argc, char** argv) {
  static const kit::ToolInfo info = {
      "hueset", "display set-up for a colour monitor (a terminal needs none)",
      "Usage: hueset\nDisplay set-up for a colour monitor: nothing is left to do on a terminal,\n"
      "so it returns at once and prints nothing.\n"};
  return kit::run(info, argc, argv, [](const kit::Args& args) {
    kit::allowSwitches(args, {});
    return 0;
  });
}
