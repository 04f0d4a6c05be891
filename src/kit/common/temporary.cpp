// Temporary files named after their run, and the removal of those a killed run left.
#include "kit/common/temporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace kit {
namespace {

// A process's start time (clock ticks since boot, from /proc), which with its id names it
// uniquely; -1 when it does not run.
long long startTimeOf(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buf[1024];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return -1;
  buf[n] = 0;
  const char* p = std::strrchr(buf, ')');  // the name may hold blanks and brackets
  for (int field = 2; p && field < 22; ++field) p = std::strchr(p + 1, ' ');
  return p ? std::atoll(p + 1) : -1;
}

// The start of this run's temporary names: ".qx-PID-START-".
const std::string& tempPrefix() {
  static const std::string prefix =
      ".qx-" + std::to_string(::getpid()) + "-" + std::to_string(startTimeOf(::getpid())) + "-";
  return prefix;
}

// Removes the temporary files of runs that ended without removing them: a ".qx-PID-START-"
// name whose process no longer runs.
void removeAbandoned(const std::string& dir) {
  static std::mutex m;
  static std::set<std::string> swept;
  {
    std::lock_guard<std::mutex> lock(m);
    if (!swept.insert(dir).second) return;
  }
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    int pid = 0;
    long long start = 0;
    int used = 0;
    if (std::sscanf(e->d_name, ".qx-%d-%lld-%n", &pid, &start, &used) != 2 || used == 0 ||
        std::strlen(e->d_name) != static_cast<size_t>(used) + 6 || pid <= 0)
      continue;
    if (startTimeOf(pid) == start) continue;  // its run goes on
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

}  // namespace

int makeTemporary(const std::string& dir, std::string& path) {
  removeAbandoned(dir);
  path = dir + "/" + tempPrefix() + "XXXXXX";
  int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) path.clear();
  return fd;
}

}  // namespace kit
