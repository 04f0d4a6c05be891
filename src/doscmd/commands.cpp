// The list of internal commands, the dispatch of a stage to its command, and the argument
// helpers the commands share.
#include "doscmd/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "doscmd/batch.h"
#include "doscmd/messages.h"
#include "doscmd/programs.h"
#include "dosfs/shortname.h"

namespace doscmd {

// Each entry is defined in its command's file.
extern const InternalCommand kDir, kType, kCopy, kDel, kRen, kFind, kSort, kCd, kCls, kEcho, kMd,
    kRd, kVer, kExit, kSet, kPath, kPrompt, kRem, kPause, kGoto, kIf, kFor, kCall, kShift, kChoice,
    kMore, kDate, kTime, kVol, kBreak, kVerify, kTruename, kMove, kXcopy, kAttrib, kDeltree, kTree,
    kFc;

namespace {

const InternalCommand* const kCommands[] = {
    &kDir,    &kType,     &kCopy, &kDel,   &kRen,    &kFind,    &kSort,   &kCd,   &kCls,   &kEcho,
    &kMd,     &kRd,       &kVer,  &kExit,  &kSet,    &kPath,    &kPrompt, &kRem,  &kPause, &kGoto,
    &kIf,     &kFor,      &kCall, &kShift, &kChoice, &kMore,    &kDate,   &kTime, &kVol,   &kBreak,
    &kVerify, &kTruename, &kMove, &kXcopy, &kAttrib, &kDeltree, &kTree,   &kFc,
};

// The switch tokens of a command's list, one by one.
template <typename Fn>
void eachToken(const InternalCommand& c, Fn fn) {
  std::string_view list = c.switches ? c.switches : "";
  for (size_t s = 0; s < list.size();) {
    size_t e = list.find(' ', s);
    if (e == std::string_view::npos) e = list.size();
    if (e > s) fn(list.substr(s, e - s));
    s = e + 1;
  }
}

// The letters that start a switch glued behind a name ("*.TXT/W"): those the command takes alone.
std::string gluedLetters(const InternalCommand& c) {
  std::string letters;
  eachToken(c, [&](std::string_view t) {
    if (t.size() == 1 || (t.size() == 2 && t[1] == ':') || t == "+n") letters += t[0];
  });
  return letters;
}

bool takes(const InternalCommand& c, const std::string& sw) {
  bool ok = false;
  eachToken(c, [&](std::string_view t) {
    if (t == "+n")
      ok = ok || (!sw.empty() && sw[0] == '+');
    else if (t.size() == 2 && t[1] == ':')
      ok = ok || (!sw.empty() && sw[0] == t[0]);
    else
      ok = ok || sw == t;
  });
  return ok;
}

bool knownAt(std::string_view rest, std::string_view known) {
  // rest starts after a "/": a known switch is one letter of the list (or "+n") alone
  size_t end = rest.find('/');
  std::string_view sw = rest.substr(0, end);
  if (sw.empty()) return false;
  if (sw[0] == '+') return known.find('+') != known.npos;
  return sw.size() == 1 && known.find(dosfs::upper(sw)[0]) != known.npos;
}

bool isDriveChange(const Stage& st) {
  return st.program.size() == 2 && st.program[1] == ':';
}

// Batch parameters: the words of the tail, split at DOS's delimiters outside quotes.
std::vector<std::string> batchWords(const Stage& st) {
  std::vector<std::string> words = {st.program};
  std::string w;
  bool quoted = false;
  for (char c : st.tail) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=')) {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

// One internal command: its help for "/?", its switches checked, then its handler.
int runCommand(const InternalCommand& c, ShellState& sh, const Stage& st, Io& io) {
  if (!st.args.empty() && st.args[0] == "/?") {
    io.changedNothing = true;  // help changes nothing, so a redirected file is left alone
    io.out->write(c.help);
    return 0;
  }
  Args a;
  if (c.switches) {
    a = splitArgs(st.args, c);
    if (auto bad = unknownSwitch(a, c)) return refuseSwitch(c, "/" + *bad, io);
  }
  return c.run(sh, st, a, io);
}

}  // namespace

const InternalCommand* findInternal(std::string_view name) {
  std::string u = dosfs::upper(name);
  for (const InternalCommand* c : kCommands)
    if (u == c->name || (c->alias && u == c->alias)) return c;
  return nullptr;
}

std::span<const InternalCommand* const> internalCommands() {
  return kCommands;
}

bool isInternal(std::string_view name) {
  return findInternal(name) != nullptr;
}

bool runsInside(const ShellState& sh, const Stage& st) {
  if (findInternal(st.program) || isDriveChange(st)) return true;
  auto c = findCommand(sh.drives, st.program);
  return c && c->batch;
}

int runInside(ShellState& sh, const Stage& st, Io& io) {
  if (const InternalCommand* c = findInternal(st.program)) return runCommand(*c, sh, st, io);
  if (isDriveChange(st)) return changeDrive(sh, st, io);
  auto found = findCommand(sh.drives, st.program);
  if (!found || !found->batch) return io.fail(msg::kBadCommand);
  return runBatch(sh, found->path, batchWords(st), io);
}

bool runsOtherCommands(const Stage& st) {
  if (const InternalCommand* c = findInternal(st.program))
    return c == &kIf || c == &kFor || c == &kCall;
  return !isDriveChange(st);
}

bool stageSucceeded(const ShellState& sh, const Stage& st, int status) {
  const InternalCommand* c = findInternal(st.program);
  if (c == &kCall) {  // CALL's status is the called command's
    ParsedLine inner = parseLine(st.tail);
    return inner.stages.empty() || stageSucceeded(sh, inner.stages.back(), status);
  }
  if (c) return status == 0 || (status > 0 && status < c->doneBelow);
  if (isDriveChange(st)) return status == 0;
  auto found = findCommand(sh.drives, st.program);
  return status == 0 || (found && found->batch);
}

Args splitArgs(const std::vector<std::string>& words, const InternalCommand& c) {
  std::string knownSwitches = gluedLetters(c);
  Args a;
  for (const std::string& w : words) {
    std::string piece;
    bool inSwitch = false, quoted = false;
    auto finish = [&] {
      if (inSwitch)
        a.switches.push_back(dosfs::upper(piece));
      else if (!piece.empty())
        a.names.push_back(unquote(piece));
      piece.clear();
    };
    for (size_t i = 0; i < w.size(); ++i) {
      char ch = w[i];
      if (ch == '"') quoted = !quoted;
      bool startsSwitch =
          ch == '/' && !quoted &&
          (i == 0 || inSwitch || knownAt(std::string_view(w).substr(i + 1), knownSwitches));
      if (startsSwitch) {
        finish();
        inSwitch = true;
      } else {
        piece += ch;
      }
    }
    finish();
  }
  return a;
}

std::optional<std::string> unknownSwitch(const Args& a, const InternalCommand& c) {
  for (const std::string& s : a.switches)
    if (!takes(c, s)) return s;
  return std::nullopt;
}

int refuseSwitch(const InternalCommand& c, std::string_view sw, Io& io) {
  return io.usage(msg::fillIn(c.badSwitch, sw), c.usageStatus);
}

bool hasSwitch(const Args& a, std::string_view sw) {
  for (const std::string& s : a.switches)
    if (s == sw) return true;
  return false;
}

std::string pathError(dosfs::Error e, std::string_view name) {
  switch (e) {
    case dosfs::Error::InvalidDrive:
      return std::string(msg::kInvalidDrive);
    case dosfs::Error::PathNotFound:
      return msg::withName(msg::kPathNotFound, dosfs::upper(name));
    case dosfs::Error::Ambiguous:
      return msg::withName(msg::kAmbiguousName, dosfs::upper(name));
    case dosfs::Error::OutsideDrive:
      return msg::withName(msg::kAccessDenied, dosfs::upper(name));
    default:
      return msg::withName(msg::kFileNotFound, dosfs::upper(name));
  }
}

std::optional<std::string> deviceName(std::string_view name) {
  std::string n(name);
  if (n.size() > 1 && n.back() == ':') n.pop_back();
  auto slash = n.find_last_of("\\/:");
  std::string last = slash == std::string::npos ? n : n.substr(slash + 1);
  std::string base = dosfs::upper(last.substr(0, last.find('.')));
  if (!dosfs::isDeviceName(base)) return std::nullopt;
  return base;
}

bool isPrinter(std::string_view device) {
  return device == "PRN" || device.rfind("LPT", 0) == 0;
}

bool unattachedDevice(std::string_view device) {
  return device != "NUL" && device != "CON" && !isPrinter(device);
}

int openInput(const ShellState& sh, const std::string& name, int in, std::string& error) {
  if (auto dev = deviceName(name)) {
    if (*dev == "NUL") return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (*dev == "CON") return ::fcntl(in, F_DUPFD_CLOEXEC, 0);
    error = msg::fillIn(msg::kReadFault, *dev);  // nothing to read behind it
    return -1;
  }
  dosfs::Resolved r = dosfs::resolve(sh.drives, name);
  if (r.error != dosfs::Error::None || !r.exists) {
    error = pathError(r.error == dosfs::Error::None ? dosfs::Error::FileNotFound : r.error, name);
    return -1;
  }
  struct stat st;
  int fd = ::open(r.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    error = msg::withName(msg::kAccessDenied, dosfs::upper(name));
    return -1;
  }
  return fd;
}

std::string groupDigits(uint64_t n) {
  std::string d = std::to_string(n), out;
  for (size_t i = 0; i < d.size(); ++i) {
    if (i > 0 && (d.size() - i) % 3 == 0) out += ',';
    out += d[i];
  }
  return out;
}

bool namesDirectory(const ShellState& sh, const std::string& dosName) {
  if (dosfs::hasWildcards(dosName)) return false;
  dosfs::Resolved r = dosfs::resolve(sh.drives, dosName);
  return r.error == dosfs::Error::None && r.exists && dosfs::isDirectory(r.hostPath);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

std::string padLeft(std::string_view s, size_t width) {
  return s.size() >= width ? std::string(s) : std::string(width - s.size(), ' ') + std::string(s);
}

}  // namespace doscmd
