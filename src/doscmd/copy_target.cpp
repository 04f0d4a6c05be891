// COPY's destinations and the safe write: sources go into a new file beside the destination,
// which replaces it only when every byte was written, keeping the destination's mode, owner and
// links; devices and pipes are written directly.
#include "doscmd/copy_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "doscmd/messages.h"
#include "doscmd/programs.h"
#include "doscmd/text.h"

namespace doscmd {
namespace {

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Copies one source into fd: all of it, or in ASCII mode up to its first Ctrl-Z.
using Sink = std::function<bool(std::string_view)>;

bool copyInto(const Source& s, int in, const Sink& sink, bool ascii) {
  if (s.device && s.hostPath == "NUL") return true;
  int src = s.device ? in : ::open(s.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (src < 0) return false;
  bool ok = true;
  if (ascii || s.device) {
    ok = readBlocks(src, [&](std::string_view b) { return ok = sink(b); }) && ok;
  } else {
    char buf[1 << 16];
    for (ssize_t n; (n = ::read(src, buf, sizeof buf)) != 0;) {
      if (interrupted) {  // Ctrl-C stops a copy at once, a slow or blocking source's too
        ok = false;
        break;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || !sink(std::string_view(buf, static_cast<size_t>(n)))) {
        ok = false;
        break;
      }
    }
  }
  if (!s.device) ::close(src);
  return ok;
}

}  // namespace

CopyTarget::CopyTarget(ShellState& sh, Io& io, const std::optional<std::string>& dest)
    : sh_(sh), io_(io), named_(dest.has_value()) {
  if (!dest) {
    host_ = sh.drives.currentHostDir(sh.drives.currentDrive()).value_or("/");
    return;
  }
  if (auto dev = deviceName(*dest)) {
    kind_ = Kind::Device;
    device_ = *dev;
    if (unattachedDevice(device_)) error_ = msg::fillIn(msg::kWriteFault, device_);
    return;
  }
  dosfs::Resolved r = dosfs::resolve(sh.drives, *dest);
  char last = dest->back();
  if (r.error == dosfs::Error::InvalidDrive) {
    error_ = std::string(msg::kInvalidDrive);
  } else if ((last == '\\' || last == '/') && !dosfs::isDirectory(r.hostPath)) {
    error_ = std::string(msg::kInvalidDirectory);
  } else if (r.error == dosfs::Error::PathNotFound) {
    error_ = std::string(msg::kPathNotFound);
  } else if (r.error == dosfs::Error::Ambiguous || r.error == dosfs::Error::OutsideDrive) {
    error_ = pathError(r.error, *dest);
  } else if (dosfs::isDirectory(r.hostPath)) {
    host_ = r.hostPath;
  } else if (dosfs::hasWildcards(dosfs::parsePath(*dest).name)) {
    kind_ = Kind::Template;
    host_ = r.hostDir;
    pattern_ = dosfs::parsePath(*dest).name;
  } else {
    kind_ = Kind::File;
    host_ = r.hostPath;
  }
}

std::string CopyTarget::destFor(const Source& s) const {
  std::string dir = host_ == "/" ? "" : host_;
  switch (kind_) {
    case Kind::Dir:
      return dir + "/" + s.name;
    case Kind::Template:
      return dir + "/" + applyRenameTemplate(pattern_, s.name);
    default:
      return host_;
  }
}

bool CopyTarget::fail(std::string_view message) {
  failed_ = true;
  io_.fail(message);
  return false;
}

size_t CopyTarget::copyEach(const std::vector<Source>& sources, bool echo, const Ask& ask) {
  size_t copied = 0;
  for (const Source& s : sources) {
    if (echo) io_.out->line(s.shown);
    if (kind_ == Kind::Device) {
      copied += writeDevice({s}, s.device);
      continue;
    }
    std::string dest = destFor(s);
    if (!s.device && sameFile(s.hostPath, dest)) {
      fail(msg::kCopyOntoItself);
      break;
    }
    struct stat st;
    if (::stat(dest.c_str(), &st) == 0 &&
        !ask(dosfs::upper(sh_.drives.toDosPath(dest).value_or(dest))))
      continue;
    copied += write(dest, {s}, s.device, true);
  }
  return copied;
}

size_t CopyTarget::concatenate(const std::vector<Source>& sources, bool binary, const Ask& ask) {
  if (sources.empty()) {
    fail(msg::kFileNotFound);
    return 0;
  }
  if (kind_ == Kind::Device) {
    for (const Source& s : sources) io_.out->line(s.shown);
    return writeDevice(sources, !binary) ? 1 : 0;
  }
  std::string dest = named_ ? destFor(sources[0]) : sources[0].hostPath;
  // "COPY A+B A" extends A, and "COPY A+B B" keeps what B held; but the destination a wildcard
  // matches ("COPY *.TXT ALL.TXT" run again) is left out, as DOS left it out, so the old
  // content is not copied into the new.
  bool appendsToFirst =
      !sources[0].device && !sources[0].matched && sameFile(sources[0].hostPath, dest);
  std::vector<Source> parts;
  for (const Source& s : sources) {
    io_.out->line(s.shown);
    if (s.matched && sameFile(s.hostPath, dest)) {
      io_.out->flush();
      io_.err->line(msg::kDestinationLost);
      io_.err->flush();
      continue;
    }
    parts.push_back(s);
  }
  if (parts.empty()) return 0;  // nothing but the destination: it stays as it was
  struct stat st;
  if (!appendsToFirst && ::stat(dest.c_str(), &st) == 0 &&
      !ask(dosfs::upper(sh_.drives.toDosPath(dest).value_or(dest))))
    return 0;
  return write(dest, parts, !binary, false) ? 1 : 0;
}

bool CopyTarget::write(const std::string& dest, const std::vector<Source>& parts, bool ascii,
                       bool keepTime) {
  struct stat src;
  bool haveSource = !parts[0].device && ::stat(parts[0].hostPath.c_str(), &src) == 0;
  SafeFile file;  // a new file gets 0666 less the umask; an existing one keeps its own mode
  SafeFile::Refusal refused = file.open(dest, false, newFileMode());
  if (refused == SafeFile::Refusal::NoPermission)
    return fail(
        msg::withName(msg::kAccessDenied, dosfs::upper(sh_.drives.toDosPath(dest).value_or(dest))));
  if (refused != SafeFile::Refusal::None) return fail(msg::kFileCreation);
  int fd = file.fd();
  bool ok = true;
  Sink toFile = [fd](std::string_view b) { return writeAll(fd, b); };
  for (const Source& s : parts) ok = ok && copyInto(s, io_.in, toFile, ascii);
  int savedErrno = errno;
  if (interrupted) {  // Ctrl-C: nothing is copied, the line reports it
    failed_ = true;
    return false;
  }
  if (!ok) return fail(writeErrorMessage(savedErrno));
  if (keepTime && haveSource) {
    timespec times[2] = {src.st_atim, src.st_mtim};
    file.keepTimes(times);
  }
  if (!file.commit()) return fail(writeErrorMessage(errno));
  return true;
}

bool CopyTarget::writeDevice(const std::vector<Source>& parts, bool ascii) {
  if (device_ == "NUL") return true;
  if (device_ == "CON") {
    Sink toOut = [this](std::string_view b) {
      io_.out->write(b);
      return !io_.out->failed();
    };
    bool ok = true;
    for (const Source& s : parts) ok = copyInto(s, io_.in, toOut, ascii) && ok;
    return ok;
  }
  auto printer = printerCommand(sh_.drives);
  if (!printer) return fail(msg::kNoPrinter);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(msg::fillIn(msg::kWriteFault, device_));
  pid_t pid = startProgram({(*printer)[0], *printer, fds[0], 1, 2, "", &sh_.drives});
  ::close(fds[0]);
  bool ok = true;
  Sink toPrinter = [&fds](std::string_view b) { return writeAll(fds[1], b); };
  for (const Source& s : parts) ok = copyInto(s, io_.in, toPrinter, ascii) && ok;
  ::close(fds[1]);
  if (waitProgram(pid) != 0 || !ok) return fail(msg::fillIn(msg::kWriteFault, device_));
  return true;
}

}  // namespace doscmd
