// TYPE: each file named to standard output up to its first Ctrl-Z; UTF-8 as it is, other bytes as
// their code page 437 glyphs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "doscmd/commands.h"
#include "doscmd/messages.h"
#include "doscmd/text.h"

namespace doscmd {
namespace {

// One file to standard output; its status.
int typeOne(const ShellState& sh, const std::string& name, Io& io) {
  if (dosfs::hasWildcards(name)) return io.usage(msg::kInvalidFilename);
  if (auto dev = deviceName(name)) {  // NUL gives nothing; no console echo here
    if (isPrinter(*dev) || unattachedDevice(*dev))
      return io.fail(msg::fillIn(msg::kReadFault, *dev));
    return 0;
  }
  std::string error;
  int fd = openInput(sh, name, io.in, error);
  if (fd < 0) return io.usage(error);
  std::string pending, text;
  bool ok = readBlocks(fd, [&](std::string_view block) {
    pending.append(block);
    text.clear();
    size_t used = appendDosText(text, pending, false);
    pending.erase(0, used);
    io.out->write(text);
    return !io.out->failed();
  });
  text.clear();
  appendDosText(text, pending, true);
  io.out->write(text);
  ::close(fd);
  return ok ? 0 : io.fail(msg::withName(msg::kAccessDenied, dosfs::upper(name)));
}

int cmdType(ShellState& sh, const Stage&, const Args& a, Io& io) {
  if (a.names.empty()) return io.usage(msg::kRequiredParameter);
  int status = 0;
  for (const std::string& name : a.names) {  // several files: each in turn, as if typed one by one
    int s = typeOne(sh, name, io);
    if (s != 0 && a.names.size() == 1) return s;
    status = status ? status : s;
  }
  return status;
}

}  // namespace

extern const InternalCommand kType = {
    .name = "TYPE",
    .run = cmdType,
    .switches = "",
    .help =
        "Displays the contents of text files.\n\n"
        "TYPE [drive:][path]filename [...]\n",
};

}  // namespace doscmd
