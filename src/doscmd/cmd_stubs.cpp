/*
 * Answers each of its commands with the same bad-command message and returns the status from
 * io.fail. Arguments and shell state are ignored, so nothing is read or changed.
 */
#include "doscmd/commands.h"
#include "doscmd/messages.h"
namespace doscmd {
int cmdMove(ShellState&, const Stage&, Io& io) {
  return io.fail(msg::kBadCommand);
}
int cmdXcopy(ShellState&, const Stage&, Io& io) {
  return io.fail(msg::kBadCommand);
}
int cmdAttrib(ShellState&, const Stage&, Io& io) {
  return io.fail(msg::kBadCommand);
}
int cmdDeltree(ShellState&, const Stage&, Io& io) {
  return io.fail(msg::kBadCommand);
}
int cmdTree(ShellState&, const Stage&, Io& io) {
  return io.fail(msg::kBadCommand);
}
int cmdFc(ShellState&, const Stage&, Io& io) {
  return io.fail(msg::kBadCommand);
}
}  // namespace doscmd
