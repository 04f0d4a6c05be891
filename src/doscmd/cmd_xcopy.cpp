// XCOPY: copies files and, with /S, the directories below them (/E: the empty ones too),
// streaming each file; each source name is shown as it is copied, then the count.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "doscmd/batch.h"
#include "doscmd/filetree.h"
#include "doscmd/messages.h"

namespace doscmd {
namespace {

struct Xcopy {
  ShellState& sh;
  Io& io;
  std::string pattern;  // the name part of the source, matched in every directory
  std::string root;     // the source drive's folder: links out of it are not copied
  bool subdirs = false, empty = false, all = false;
  size_t copied = 0, matched = 0;
  bool failed = false;

  // Copies the matching files of one directory, then its subdirectories with /S. A directory
  // is made when something is copied into it or below it (its parent first), or with /E.
  void walk(const std::string& from, const std::string& to, const std::string& shown, bool makeDir,
            const std::function<bool()>& parentMade) {
    std::vector<dosfs::Entry> entries = dosfs::listDirectory(from, false, root);
    bool made = !makeDir;
    std::function<bool()> ensureDir = [&] {
      if (made) return true;
      if (!parentMade()) return false;
      made = ::mkdir(to.c_str(), 0777) == 0 || dosfs::isDirectory(to);
      if (!made) {
        io.err->line(msg::withName(msg::kUnableCreateDir, shown));
        failed = true;
      }
      return made;
    };
    if (empty && !ensureDir()) return;
    for (const dosfs::Entry& e : entries) {
      if (e.isDir || interrupted || failed) continue;
      if (!dosfs::matchWildcard(pattern, e.hostName) && !dosfs::matchWildcard(pattern, e.shortName))
        continue;
      if (!ensureDir()) return;
      copyOne(from + "/" + e.hostName, to + "/" + e.hostName, shown + e.shortName);
    }
    if (!subdirs) return;
    for (const dosfs::Entry& e : entries)
      if (e.isDir && !interrupted && !failed && descendInto(from + "/" + e.hostName))
        walk(from + "/" + e.hostName, to + "/" + e.hostName, shown + e.shortName + "\\", true,
             ensureDir);
  }

  void copyOne(const std::string& from, const std::string& to, const std::string& shown) {
    ++matched;
    struct stat st;
    if (::stat(to.c_str(), &st) == 0) {
      if (sameFile(from, to)) {
        io.err->line(msg::kCopyOntoItself);
        failed = true;
        return;
      }
      if (!askOverwrite(io, dosfs::upper(sh.drives.toDosPath(to).value_or(to)), all)) return;
    }
    io.out->line(shown);
    std::string error;
    if (!copyFileData(from, to, error)) {
      if (!interrupted) io.err->line(error);  // Ctrl-C: the line says so
      failed = true;
      return;
    }
    ++copied;
  }
};

// A destination's name that keeps the files' own names ("C:\GAME\*.*", "*"): its directory,
// ending in "\" (or ":"), "." for the current one; any other name as it is.
std::string keptNames(const std::string& spec) {
  size_t cut = spec.find_last_of("\\/:");
  std::string name = dosfs::upper(spec.substr(cut == std::string::npos ? 0 : cut + 1));
  if (name != "*.*" && name != "*") return spec;
  return cut == std::string::npos ? "." : spec.substr(0, cut + 1);
}

// Where the files go: an existing directory, a new directory (a trailing "\", a "\*.*" or the
// user's answer D; `create` says it is to be made), or one file (answer F). Empty when the user
// gave no answer or the name cannot be used (`error`).
std::string destination(ShellState& sh, Io& io, const std::string& given, bool& intoDir,
                        bool& create, std::string& error) {
  if (deviceName(given)) {  // no directory or file of a device's name is made
    error = msg::kAccessDenied;
    return "";
  }
  const std::string spec = keptNames(given);
  char last = spec.empty() ? '\\' : spec.back();
  bool dir = last == '\\' || last == '/' || last == ':';
  std::string bare = spec;
  while (bare.size() > 1 && (bare.back() == '\\' || bare.back() == '/') &&
         bare[bare.size() - 2] != ':')
    bare.pop_back();
  dosfs::Resolved d = dosfs::resolve(sh.drives, bare);
  if (d.error == dosfs::Error::InvalidDrive) error = msg::kInvalidDrive;
  if (d.error == dosfs::Error::PathNotFound) error = msg::kPathNotFound;
  if (d.error == dosfs::Error::OutsideDrive || d.error == dosfs::Error::Ambiguous)
    error = pathError(d.error, spec);
  if (!error.empty()) return "";
  std::string host = d.hostPath;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  intoDir = d.exists && dosfs::isDirectory(host);
  if (d.exists) return host;
  if (!dir) {
    for (;;) {
      char k = askLine(io, msg::fillIn(msg::kXcopyFileOrDir, dosfs::upper(spec)));
      if (k == 0) return "";
      if (k == 'F' || k == 'D') {
        dir = k == 'D';
        break;
      }
    }
  }
  create = intoDir = dir;
  return host;
}

int cmdXcopy(ShellState& sh, const Stage&, const Args& a, Io& io) {
  if (a.names.empty()) return io.usage(msg::kRequiredParameter);
  if (a.names.size() > 2) return io.usage(msg::withName(msg::kTooManyParameters, a.names[2]));
  const std::string& src = a.names[0];
  Xcopy x{sh, io, "*.*"};
  x.subdirs = hasSwitch(a, "S") || hasSwitch(a, "E");
  x.empty = hasSwitch(a, "E");
  x.all = overwriteWithoutAsking(sh, a);
  std::string fromDir, shown;
  bool single = false;
  if (namesDirectory(sh, src)) {
    dosfs::Resolved r = dosfs::resolve(sh.drives, src);
    fromDir = r.hostPath;
    x.root = sh.drives.root(r.drive).value_or("");
    shown = dosfs::upper(src) + (src.back() == '\\' || src.back() == ':' ? "" : "\\");
  } else {
    dosfs::Search s = dosfs::findFiles(sh.drives, src);
    if (s.error == dosfs::Error::InvalidDrive) return io.usage(msg::kInvalidDrive);
    if (s.error == dosfs::Error::PathNotFound) return io.usage(msg::kPathNotFound);
    if (s.error == dosfs::Error::OutsideDrive) return io.usage(pathError(s.error, src));
    fromDir = s.hostDir;
    x.root = sh.drives.root(s.drive).value_or("");
    shown = typedPrefix(src);
    dosfs::DosPath p = dosfs::parsePath(src);
    x.pattern = p.name;
    single = !dosfs::hasWildcards(src) && !x.subdirs;
  }
  std::string error;
  bool intoDir = false, create = false;
  std::string to =
      destination(sh, io, a.names.size() > 1 ? a.names[1] : ".", intoDir, create, error);
  if (!error.empty()) return io.fail(error, 4);
  if (to.empty()) return 4;
  if (x.subdirs && intoDir && (to == fromDir || to.rfind(fromDir + "/", 0) == 0))
    return io.fail(msg::kXcopyCyclic, 4);  // before the destination is made: nothing is left
  if (create && ::mkdir(to.c_str(), 0777) != 0) return io.fail(msg::kUnableCreateDir, 4);
  io.out->line(msg::kReadingSource);
  if (!intoDir) {  // one file: the only match is copied under the destination's name
    dosfs::Search s = dosfs::findFiles(sh.drives, src);
    size_t files = 0;
    for (const dosfs::Entry& e : s.entries) files += e.isDir ? 0 : 1;
    if (files != 1 && !single) return io.fail(msg::kXcopyManyToOne, 4);
    for (const dosfs::Entry& e : s.entries)
      if (!e.isDir) x.copyOne(s.hostDir + "/" + e.hostName, to, shown + e.shortName);
  } else {
    x.walk(fromDir, to, shown, false, [] { return true; });
  }
  bool none = x.matched == 0 && !x.failed && !interrupted;
  if (none) {
    io.out->flush();
    io.err->line(msg::withName(msg::kFileNotFound, dosfs::upper(src)));
    io.err->flush();
  }
  if (interrupted) return 2;  // Ctrl-C stops XCOPY at once: no count, the line says "^C"
  io.out->line(padLeft(std::to_string(x.copied), 9) + std::string(msg::kXcopyCopied));
  if (x.failed) return 5;
  return none ? 1 : 0;
}

}  // namespace

extern const InternalCommand kXcopy = {
    .name = "XCOPY",
    .run = cmdXcopy,
    .switches = "S E Y -Y V",
    .help =
        "Copies files (except hidden and system files) and directory trees.\n\n"
        "XCOPY source [destination] [/S [/E]] [/V] [/Y|/-Y]\n\n"
        "  source       Specifies the file(s) to copy.\n"
        "  destination  Specifies the location and/or name of new files.\n"
        "  /S           Copies directories and subdirectories except empty ones.\n"
        "  /E           Copies any subdirectories, even if empty.\n"
        "  /V           Verifies each new file.\n"
        "  /Y           Overwrites existing files without prompting.\n"
        "  /-Y          Prompts you before overwriting existing files.\n",
    .setsErrorLevel = true,
};

}  // namespace doscmd
