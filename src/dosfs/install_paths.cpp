// Finds the installed layout from the running executable's own location.
#include "dosfs/install_paths.h"

#include <unistd.h>

#include <climits>
#include <string_view>

namespace dosfs {
namespace {

// Reads the executable's directory from /proc/self/exe, strips a known tail to get the prefix and
// appends a fixed subdirectory to it, afresh on each call.
bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string prefix() {
  std::string dir = selfDir();
  // 16 is the tail's length: "/opt/q/libexec/quarlex" gives "/opt/q".
  if (endsWith(dir, "/libexec/quarlex")) return dir.substr(0, dir.size() - 16);
  if (endsWith(dir, "/bin")) return dir.substr(0, dir.size() - 4);
  return dir + "/..";
}

}  // namespace

std::string selfDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  // readlink adds no terminating NUL, so n must set the length.
  std::string path(buf, static_cast<size_t>(n));
  auto slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string libexecDir() {
  return prefix() + "/libexec/quarlex";
}
std::string shareDir() {
  return prefix() + "/share/quarlex";
}

}  // namespace dosfs
