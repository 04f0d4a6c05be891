// GRAYSET's program: nothing to set up on a terminal.
#include "kit/grayset/grayset.h"

#include "kit/common/tool.h"

// Hands the command line to kit::run with a fixed help text; the callback passes allowSwitches an
// empty list, then returns 0 without printing or reading anything.
int grayset::main(int argc, char** argv) {
  static const kit::ToolInfo info = {
      "grayset", "display set-up for a monochrome monitor (a terminal needs none)",
      "Usage: grayset\nDisplay set-up for a monochrome monitor: nothing is left to do on a "
      "terminal,\n"
      "so it returns at once and prints nothing.\n"};
  return kit::run(info, argc, argv, [](const kit::Args& args) {
    kit::allowSwitches(args, {});
    return 0;
  });
}
