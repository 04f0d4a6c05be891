// The DOS file layer: the drive table, DOS path resolution on the host, DOS wildcards,
// 8.3 short names for long host names, listing cells and free space.
#include "dosfs/dosfs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <set>

#include "dosfs/shortname.h"

namespace dosfs {
namespace {

int slot(char letter) {
  char u = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  return u >= 'A' && u <= 'D' ? u - 'A' : -1;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A host directory in canonical form: absolute, no "." or "..", no trailing "/" but for root.
std::string canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) == nullptr) return path;
  return buf;
}

// Whether host path lies at or below root; both canonical.
bool within(const std::string& root, const std::string& path) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

std::string join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string parentOf(const std::string& dir) {
  auto slash = dir.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
}

bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && upper(a) == upper(b);
}

// The host name in dir for a DOS name: the exact name, else a case-insensitive match, else an
// entry whose short name it is.
std::optional<std::string> matchName(const std::string& dir, const std::string& name) {
  struct stat st;
  if (::lstat(join(dir, name).c_str(), &st) == 0) return name;
  std::vector<Entry> entries = listDirectory(dir);
  for (const Entry& e : entries)
    if (equalNoCase(e.hostName, name)) return e.hostName;
  for (const Entry& e : entries)
    if (equalNoCase(e.shortName, name)) return e.hostName;
  return std::nullopt;
}

// Walks the directories of a parsed path from the drive's root or current directory.
Error walkDirs(const Drives& drives, const DosPath& p, std::string& dir) {
  char letter = p.drive ? p.drive : drives.currentDrive();
  auto root = drives.root(letter);
  if (!root) return Error::InvalidDrive;
  dir = p.absolute ? *root : *drives.currentHostDir(letter);
  for (const std::string& d : p.dirs) {
    if (d == "." || d.empty()) continue;
    if (d == "..") {
      if (dir != *root) dir = parentOf(dir);
      continue;
    }
    auto found = matchName(dir, d);
    if (!found || !isDirectory(join(dir, *found))) return Error::PathNotFound;
    dir = join(dir, *found);
  }
  return Error::None;
}

bool matchField(std::string_view pat, std::string_view name) {
  size_t i = 0;
  for (char c : pat) {
    if (c == '*') return true;
    if (c == '?') {
      if (i < name.size()) ++i;
      continue;
    }
    if (i >= name.size()) return false;
    if (upper(std::string_view(&c, 1)) != upper(name.substr(i, 1))) return false;
    ++i;
  }
  return i == name.size();
}

void splitExt(std::string_view s, std::string_view& name, std::string_view& ext) {
  auto dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    name = s;
    ext = {};
  } else {
    name = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

Entry makeEntry(const std::string& dir, const std::string& name) {
  Entry e;
  e.hostName = name;
  struct stat st;
  if (::stat(join(dir, name).c_str(), &st) == 0) {
    e.isDir = S_ISDIR(st.st_mode);
    e.size = e.isDir ? 0 : static_cast<uint64_t>(st.st_size);
    e.mtime = st.st_mtime;
  }
  return e;
}

}  // namespace

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

Drives Drives::fromEnvironment() {
  Drives d;
  for (int i = 0; i < 4; ++i) {
    std::string var = std::string("QUARLEX_DRIVE_") + static_cast<char>('A' + i);
    const char* v = std::getenv(var.c_str());
    if (v && *v && isDirectory(v)) d.roots_[i] = canonical(v);
  }
  const char* c = std::getenv("QUARLEX_DRIVE_C");
  if (!c || !*c) d.roots_[2] = std::string(1, '/');
  char buf[PATH_MAX];
  std::string host(1, '/');
  if (::getcwd(buf, sizeof buf)) host = canonical(buf);
  for (int i = 0; i < 4; ++i) {
    if (!d.roots_[i]) continue;
    d.cwd_[i] = within(*d.roots_[i], host) ? host : *d.roots_[i];
    // The command processor hands over each drive's current directory.
    std::string var = std::string("QUARLEX_CWD_") + static_cast<char>('A' + i);
    const char* given = std::getenv(var.c_str());
    if (given && *given && isDirectory(given) && within(*d.roots_[i], canonical(given)))
      d.cwd_[i] = canonical(given);
  }
  const char* cur = std::getenv("QUARLEX_CURRENT_DRIVE");
  if (cur && *cur && slot(cur[0]) >= 0 && d.roots_[slot(cur[0])]) d.current_ = upper(cur)[0];
  // The current drive's directory is the one the program was started in.
  if (d.roots_[slot(d.current_)] && within(*d.roots_[slot(d.current_)], host))
    d.cwd_[slot(d.current_)] = host;
  if (!d.roots_[slot(d.current_)]) {
    for (int i = 0; i < 4; ++i)
      if (d.roots_[i]) {
        d.current_ = static_cast<char>('A' + i);
        break;
      }
  }
  return d;
}

std::optional<std::string> Drives::root(char letter) const {
  int i = slot(letter);
  if (i < 0) return std::nullopt;
  return roots_[i];
}

std::string Drives::currentDir(char letter) const {
  int i = slot(letter);
  if (i < 0 || !roots_[i]) return "\\";
  const std::string& r = *roots_[i];
  std::string rel = cwd_[i].size() > r.size() ? cwd_[i].substr(r == "/" ? 0 : r.size()) : "";
  if (rel.empty()) return "\\";
  std::replace(rel.begin(), rel.end(), '/', '\\');
  return rel;
}

std::optional<std::string> Drives::currentHostDir(char letter) const {
  int i = slot(letter);
  if (i < 0 || !roots_[i]) return std::nullopt;
  return cwd_[i];
}

bool Drives::setCurrentDrive(char letter) {
  int i = slot(letter);
  if (i < 0 || !roots_[i]) return false;
  current_ = static_cast<char>('A' + i);
  return true;
}

bool Drives::setCurrentDir(char letter, const std::string& hostDir) {
  int i = slot(letter);
  if (i < 0 || !roots_[i] || !isDirectory(hostDir)) return false;
  std::string c = canonical(hostDir);
  if (!within(*roots_[i], c)) return false;
  cwd_[i] = c;
  return true;
}

std::optional<std::string> Drives::toDosPath(const std::string& hostPath) const {
  std::string p = hostPath;
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  int best = -1;
  for (int i = 0; i < 4; ++i) {
    if (!roots_[i] || !within(*roots_[i], p)) continue;
    bool longer = best < 0 || roots_[i]->size() > roots_[best]->size();
    bool tieToCurrent =
        best >= 0 && roots_[i]->size() == roots_[best]->size() && i == slot(current_);
    if (longer || tieToCurrent) best = i;
  }
  if (best < 0) return std::nullopt;
  const std::string& r = *roots_[best];
  std::string rel = p.substr(r == "/" ? 0 : r.size());
  if (rel.empty()) rel.push_back('/');
  std::replace(rel.begin(), rel.end(), '/', '\\');
  return std::string(1, static_cast<char>('A' + best)) + ":" + rel;
}

DosPath parsePath(std::string_view path) {
  DosPath p;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    p.drive = upper(path.substr(0, 1))[0];
    path.remove_prefix(2);
  }
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) p.absolute = true;
  std::string part;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) p.dirs.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  p.name = part;
  return p;
}

Resolved resolve(const Drives& drives, std::string_view dosPath) {
  DosPath p = parsePath(dosPath);
  Resolved r;
  r.drive = p.drive ? p.drive : drives.currentDrive();
  r.error = walkDirs(drives, p, r.hostDir);
  if (r.error != Error::None) return r;
  if (p.name.empty() || p.name == ".") {
    r.hostPath = r.hostDir;
    r.exists = true;
  } else if (p.name == "..") {
    auto root = *drives.root(r.drive);
    r.hostPath = r.hostDir == root ? root : parentOf(r.hostDir);
    r.exists = true;
  } else if (auto found = matchName(r.hostDir, p.name)) {
    r.hostPath = join(r.hostDir, *found);
    r.exists = true;
  } else {
    r.hostPath = join(r.hostDir, p.name);
  }
  return r;
}

bool hasWildcards(std::string_view name) {
  return name.find_first_of("*?") != name.npos;
}

bool matchWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "." || pattern == "..") return pattern == name;
  std::string_view pn, pe, nn, ne;
  splitExt(pattern, pn, pe);
  if (name == "." || name == "..")
    nn = name;  // the dot entries have a name and no extension
  else
    splitExt(name, nn, ne);
  return matchField(pn, nn) && matchField(pe, ne);
}

std::vector<Entry> listDirectory(const std::string& hostDir, bool includeDotDirs) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(hostDir.c_str())) {
    while (dirent* de = ::readdir(d)) {
      std::string n = de->d_name;
      if (n[0] != '.') names.push_back(n);  // dot files stay hidden, as DOS hid them
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<Entry> out;
  if (includeDotDirs && canonical(hostDir) != "/") {
    for (const char* dot : {".", ".."}) {
      Entry e = makeEntry(hostDir, dot);
      e.shortName = dot;
      out.push_back(e);
    }
  }
  std::set<std::string> taken;
  for (const std::string& n : names)
    if (auto s = exactShortName(n)) taken.insert(*s);
  for (const std::string& n : names) {
    Entry e = makeEntry(hostDir, n);
    e.shortName = shortNameFor(n, taken);
    out.push_back(e);
  }
  return out;
}

Search findFiles(const Drives& drives, std::string_view spec, bool includeDotDirs) {
  std::string s(spec);
  if (s.empty() || s.back() == ':' || s.back() == '\\' || s.back() == '/') s += "*.*";
  DosPath p = parsePath(s);
  Search out;
  out.drive = p.drive ? p.drive : drives.currentDrive();
  out.error = walkDirs(drives, p, out.hostDir);
  if (out.error != Error::None) return out;
  bool atRoot = out.hostDir == drives.root(out.drive);  // a root has no "." and ".." entries
  for (Entry& e : listDirectory(out.hostDir, includeDotDirs && !atRoot)) {
    if (matchWildcard(p.name, e.hostName) || matchWildcard(p.name, e.shortName))
      out.entries.push_back(std::move(e));
  }
  if (out.entries.empty()) out.error = Error::FileNotFound;
  return out;
}

std::string listingCell(const Entry& entry) {
  std::string_view name, ext;
  if (entry.shortName == "." || entry.shortName == "..") {
    name = entry.shortName;
  } else {
    splitExt(entry.shortName, name, ext);
  }
  std::string cell(name.substr(0, 8));
  cell.resize(8, ' ');
  if (ext.empty()) {
    cell += "    ";
  } else {
    std::string e(1, '.');
    e.append(ext.substr(0, 3));
    e.resize(4, ' ');
    cell += e;
  }
  cell += entry.isDir ? "<DIR> " : "      ";
  return cell;
}

std::optional<uint64_t> freeBytes(const Drives& drives, char letter) {
  auto dir = drives.currentHostDir(letter);
  if (!dir) return std::nullopt;
  struct statvfs st;
  if (::statvfs(dir->c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

}  // namespace dosfs
