// The table of internal commands and the argument helpers they share.
#include "doscmd/commands.h"

#include <sys/stat.h>

#include "doscmd/messages.h"
#include "dosfs/shortname.h"

namespace doscmd {
namespace {

const InternalCommand kCommands[] = {
    {"DIR", nullptr, cmdDir},   {"TYPE", nullptr, cmdType}, {"COPY", nullptr, cmdCopy},
    {"DEL", "ERASE", cmdDel},   {"REN", "RENAME", cmdRen},  {"FIND", nullptr, cmdFind},
    {"SORT", nullptr, cmdSort}, {"CD", "CHDIR", cmdCd},     {"CLS", nullptr, cmdCls},
    {"ECHO", nullptr, cmdEcho}, {"MD", "MKDIR", cmdMd},     {"RD", "RMDIR", cmdRd},
    {"VER", nullptr, cmdVer},   {"EXIT", nullptr, cmdExit},
};

// The batch file, environment and everyday commands.
const InternalCommand kMoreCommands[] = {
    {"SET", nullptr, cmdSet},       {"PATH", nullptr, cmdPath},
    {"PROMPT", nullptr, cmdPrompt}, {"REM", nullptr, cmdRem},
    {"PAUSE", nullptr, cmdPause},   {"GOTO", nullptr, cmdGoto},
    {"IF", nullptr, cmdIf},         {"FOR", nullptr, cmdFor},
    {"CALL", nullptr, cmdCall},     {"SHIFT", nullptr, cmdShift},
    {"CHOICE", nullptr, cmdChoice}, {"MORE", nullptr, cmdMore},
    {"DATE", nullptr, cmdDate},     {"TIME", nullptr, cmdTime},
    {"VOL", nullptr, cmdVol},       {"BREAK", nullptr, cmdBreak},
    {"VERIFY", nullptr, cmdVerify}, {"TRUENAME", nullptr, cmdTruename},
    {"MOVE", nullptr, cmdMove},     {"XCOPY", nullptr, cmdXcopy},
    {"ATTRIB", nullptr, cmdAttrib}, {"DELTREE", nullptr, cmdDeltree},
    {"TREE", nullptr, cmdTree},     {"FC", nullptr, cmdFc},
};

bool knownAt(std::string_view rest, std::string_view known) {
  // rest starts after a "/": a known switch is one letter of the list (or "+n") alone
  size_t end = rest.find('/');
  std::string_view sw = rest.substr(0, end);
  if (sw.empty()) return false;
  if (sw[0] == '+') return known.find('+') != known.npos;
  return sw.size() == 1 && known.find(dosfs::upper(sw)[0]) != known.npos;
}

}  // namespace

const InternalCommand* findInternal(std::string_view name) {
  std::string u = dosfs::upper(name);
  for (const InternalCommand& c : kCommands)
    if (u == c.name || (c.alias && u == c.alias)) return &c;
  for (const InternalCommand& c : kMoreCommands)
    if (u == c.name) return &c;
  return nullptr;
}

Args splitArgs(const std::vector<std::string>& words, std::string_view knownSwitches) {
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
      char c = w[i];
      if (c == '"') quoted = !quoted;
      bool startsSwitch =
          c == '/' && !quoted &&
          (i == 0 || inSwitch || knownAt(std::string_view(w).substr(i + 1), knownSwitches));
      if (startsSwitch) {
        finish();
        inSwitch = true;
      } else {
        piece += c;
      }
    }
    finish();
  }
  return a;
}

std::optional<std::string> unknownSwitch(const Args& a, const std::vector<std::string>& known) {
  for (const std::string& s : a.switches) {
    bool ok = false;
    for (const std::string& k : known) ok = ok || s == k || (k == "+" && !s.empty() && s[0] == '+');
    if (!ok) return s;
  }
  return std::nullopt;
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
  if (base == "LPT1") base = "PRN";
  if (base == "NUL" || base == "CON" || base == "PRN") return base;
  return std::nullopt;
}

std::string groupDigits(uint64_t n) {
  std::string d = std::to_string(n), out;
  for (size_t i = 0; i < d.size(); ++i) {
    if (i > 0 && (d.size() - i) % 3 == 0) out += ',';
    out += d[i];
  }
  return out;
}

bool isDirectory(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool namesDirectory(const ShellState& sh, const std::string& dosName) {
  if (dosfs::hasWildcards(dosName)) return false;
  dosfs::Resolved r = dosfs::resolve(sh.drives, dosName);
  return r.error == dosfs::Error::None && r.exists && isDirectory(r.hostPath);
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
