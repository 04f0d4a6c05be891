// The small commands: CD and CHDIR, the drive change, CLS, ECHO, MD, RD, VER and EXIT.
#include <sys/stat.h>
#include <unistd.h>

#include "doscmd/commands.h"
#include "doscmd/messages.h"

namespace doscmd {
namespace {

// The one name a command takes, or a usage error already reported (nothing when none given).
bool oneName(const Args& a, Io& io, int& status) {
  if (a.names.size() > 1) {
    status = io.usage(msg::withName(msg::kTooManyParameters, a.names[1]));
    return false;
  }
  if (!a.switches.empty()) {
    status = io.usage(msg::withName(msg::kInvalidSwitch, "/" + a.switches[0]));
    return false;
  }
  return true;
}

std::string dosDir(const ShellState& sh, char drive) {
  return std::string(1, drive) + ":" + sh.drives.currentDir(drive);
}

}  // namespace

int cmdCd(ShellState& sh, const Stage& st, Io& io) {
  Args a = splitArgs(st.args, "");
  int status = 0;
  if (!oneName(a, io, status)) return status;
  if (a.names.empty()) {
    io.out->line(dosDir(sh, sh.drives.currentDrive()));
    return 0;
  }
  const std::string& path = a.names[0];
  dosfs::DosPath p = dosfs::parsePath(path);
  char drive = p.drive ? p.drive : sh.drives.currentDrive();
  if (!sh.drives.root(drive)) return io.usage(msg::kInvalidDrive);
  if (p.drive && !p.absolute && p.dirs.empty() && p.name.empty()) {
    io.out->line(dosDir(sh, drive));
    return 0;
  }
  dosfs::Resolved r = dosfs::resolve(sh.drives, path);
  if (dosfs::hasWildcards(path) || r.error != dosfs::Error::None || !r.exists ||
      !isDirectory(r.hostPath) || !sh.drives.setCurrentDir(drive, r.hostPath))
    return io.fail(msg::kInvalidDirectory);
  return 0;
}

int cmdDrive(ShellState& sh, const Stage& st, Io& io) {
  if (!sh.drives.setCurrentDrive(st.program[0])) return io.fail(msg::kInvalidDrive);
  return 0;
}

int cmdCls(ShellState&, const Stage&, Io& io) {
  io.out->write("\x1b[H\x1b[2J");
  return 0;
}

int cmdEcho(ShellState& sh, const Stage& st, Io& io) {
  std::string word = dosfs::upper(st.tail);
  word.erase(0, word.find_first_not_of(" \t"));
  word.erase(word.find_last_not_of(" \t") + 1);
  if (word.empty()) {
    io.out->line(sh.echoOn ? msg::kEchoIsOn : msg::kEchoIsOff);
  } else if (word == "ON" || word == "OFF") {
    sh.echoOn = word == "ON";
  } else {
    io.out->line(std::string_view(st.tail).substr(1));
  }
  return 0;
}

// MD's and RD's one directory name, resolved; nothing (the status set) after a message.
std::optional<dosfs::Resolved> directoryArgument(ShellState& sh, const Stage& st, Io& io,
                                                 int& status) {
  Args a = splitArgs(st.args, "");
  if (!oneName(a, io, status)) return std::nullopt;
  if (a.names.empty()) {
    status = io.usage(msg::kRequiredParameter);
    return std::nullopt;
  }
  dosfs::Resolved r = dosfs::resolve(sh.drives, a.names[0]);
  if (r.error == dosfs::Error::InvalidDrive) {
    status = io.fail(msg::kInvalidDrive);
    return std::nullopt;
  }
  if (dosfs::hasWildcards(a.names[0])) r.error = dosfs::Error::PathNotFound;
  return r;
}

int cmdMd(ShellState& sh, const Stage& st, Io& io) {
  int status = 0;
  auto r = directoryArgument(sh, st, io, status);
  if (!r) return status;
  if (r->error != dosfs::Error::None || r->exists || ::mkdir(r->hostPath.c_str(), 0777) != 0)
    return io.fail(msg::kUnableCreateDir);
  return 0;
}

int cmdRd(ShellState& sh, const Stage& st, Io& io) {
  int status = 0;
  auto r = directoryArgument(sh, st, io, status);
  if (!r) return status;
  bool isCurrent = false;
  for (char d = 'A'; d <= 'D'; ++d)
    isCurrent = isCurrent || sh.drives.currentHostDir(d) == r->hostPath;
  if (r->error != dosfs::Error::None || !r->exists || !isDirectory(r->hostPath) || isCurrent ||
      ::rmdir(r->hostPath.c_str()) != 0)
    return io.fail(msg::kRemoveDirFailed);
  return 0;
}

int cmdVer(ShellState&, const Stage& st, Io& io) {
  Args a = splitArgs(st.args, "");
  if (!a.switches.empty()) return io.usage(msg::kInvalidSwitch);
  io.out->write("\nQUARLEX command processor version " QX_VERSION "\n");
  return 0;
}

int cmdExit(ShellState& sh, const Stage&, Io&) {
  sh.exitRequested = true;
  return sh.lastStatus;
}

}  // namespace doscmd
