// Program search, start and wait; the printer command, and the printed-jobs folder that stands in
// for a printer when there is none.
#include "doscmd/programs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "doscmd/environment.h"
#include "doscmd/io.h"
#include "doscmd/messages.h"
#include "dosfs/install_paths.h"

extern char** environ;

namespace doscmd {
namespace {

bool isProgram(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The word without a DOS program extension: "BROWZ.COM" -> "BROWZ".
std::string withoutDosExtension(const std::string& word) {
  std::string u = dosfs::upper(word);
  for (const char* ext : {".COM", ".EXE"})
    if (u.size() > 4 && u.compare(u.size() - 4, 4, ext) == 0)
      return word.substr(0, word.size() - 4);
  return word;
}

std::optional<std::string> findIn(const std::string& dir, const std::string& word) {
  if (isProgram(dir + "/" + word)) return dir + "/" + word;
  std::string want = dosfs::upper(word), bare = dosfs::upper(withoutDosExtension(word));
  std::optional<std::string> found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* de = ::readdir(d)) {
      std::string u = dosfs::upper(de->d_name);
      if ((u == want || u == bare) && isProgram(dir + "/" + de->d_name)) {
        found = dir + "/" + de->d_name;
        if (u == want) break;
      }
    }
    ::closedir(d);
  }
  return found;
}

std::vector<std::string> searchDirs(const dosfs::Drives& drives) {
  std::vector<std::string> dirs = {dosfs::libexecDir()};
  for (const std::string& d : pathDirs(drives)) dirs.push_back(d);
  return dirs;
}

// NAME.BAT in a host directory, the name matched without regard to case.
std::optional<std::string> findBatchIn(const std::string& dir, const std::string& word) {
  std::string u = dosfs::upper(word);
  bool hasBat = u.size() > 4 && u.compare(u.size() - 4, 4, ".BAT") == 0;
  if (!hasBat && u.find('.') != std::string::npos) return std::nullopt;
  std::string want = hasBat ? u : u + ".BAT";
  std::optional<std::string> found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* de = ::readdir(d)) {
      struct stat st;
      std::string path = dir + "/" + de->d_name;
      if (dosfs::upper(de->d_name) == want && ::stat(path.c_str(), &st) == 0 &&
          S_ISREG(st.st_mode)) {
        found = path;
        break;
      }
    }
    ::closedir(d);
  }
  return found;
}

// The host's PATH form of a PATH that holds DOS entries, for the programs started.
std::string hostPathValue(const dosfs::Drives& drives, const std::string& value) {
  if (value.find_first_of(";\\") == std::string::npos) return value;
  std::string out;
  for (const std::string& d : pathDirs(drives)) out += (out.empty() ? "" : ":") + d;
  return out;
}

std::vector<std::string> childEnvironment(const dosfs::Drives* drives) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (drives && std::strncmp(*e, "PATH=", 5) == 0)
      env.push_back("PATH=" + hostPathValue(*drives, *e + 5));
    else if (!drives || (std::strncmp(*e, "QUARLEX_CURRENT_DRIVE=", 22) != 0 &&
                         std::strncmp(*e, "QUARLEX_CWD_", 12) != 0))
      env.push_back(*e);
  }
  if (!drives) return env;
  env.push_back(std::string("QUARLEX_CURRENT_DRIVE=") + drives->currentDrive());
  for (char d = 'A'; d <= 'D'; ++d)
    if (auto dir = drives->currentHostDir(d))
      env.push_back(std::string("QUARLEX_CWD_") + d + "=" + *dir);
  return env;
}

[[noreturn]] void execChild(const Spawn& s, std::vector<char*>& argv, std::vector<char*>& envp) {
  // The processor's handlers (the ending signals put its files back) are not the program's.
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGTERM, SIGHUP})
    ::signal(sig, SIG_DFL);
  if ((s.in != 0 && ::dup2(s.in, 0) < 0) || (s.out != 1 && ::dup2(s.out, 1) < 0) ||
      (s.err != 2 && ::dup2(s.err, 2) < 0))
    _exit(127);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::close_range(3, ~0U, 0);
  if (!s.cwd.empty() && ::chdir(s.cwd.c_str()) != 0) _exit(126);
  ::execve(s.path.c_str(), argv.data(), envp.data());
  // Found, but not a program the host can run.
  std::string bad = std::string(msg::kBadCommand) + "\n";
  if (::write(2, bad.data(), bad.size()) < 0) _exit(127);
  _exit(127);
}

// The folder printed jobs are kept in when no printer command exists: quarlex/printed in the
// user's data folder ($XDG_DATA_HOME, else ~/.local/share); nothing without either.
std::optional<std::string> printedFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/quarlex/printed";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/quarlex/printed";
  return std::nullopt;
}

bool makeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// A new file in the folder named by the date and time ("2026-03-27_14-05-00.txt", then "_2"
// and so on within one second); its descriptor, -1 when none can be made.
int newJobFile(const std::string& folder, std::string& path) {
  if (!makeFolders(folder)) return -1;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &tm);
  for (int n = 1; n < 1000; ++n) {
    path = folder;
    path += '/';
    path += stamp;
    if (n > 1) path += '_' + std::to_string(n);
    path += ".txt";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void say(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) done += static_cast<size_t>(n);
  }
}

// The stand-in printer's work: everything read from in goes to a new job file, and err then
// names the file. An empty job leaves no file. The exit status is 0 when the job is kept.
int keepJob(int in, int err, const std::string& folder) {
  std::string path;
  int fd = newJobFile(folder, path);
  if (fd < 0) path = folder;
  bool ok = fd >= 0, any = false;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    any = true;
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = ::write(fd, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      done += ok ? w : 0;
    }
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  say(err, std::string(msg::kNoPrinter) + "\n");
  if (!any && fd >= 0) {
    ::unlink(path.c_str());
    return 0;
  }
  if (!ok) {
    if (fd >= 0) ::unlink(path.c_str());  // no half job that looks kept
    say(err, std::string(msg::kPrintNotKept) + "\n" + path + "\n");
    return 1;
  }
  say(err, std::string(msg::kPrintKept) + "\n" + path + "\n");
  return 0;
}

}  // namespace

std::optional<Command> findCommand(const dosfs::Drives& drives, const std::string& word) {
  if (word.empty() || word.find_first_of("*?") != std::string::npos) return std::nullopt;
  bool dosName = isDosCommandName(word);
  if (word.find_first_of("\\:/") != std::string::npos) {
    dosfs::Resolved r = dosfs::resolve(drives, word);
    if (r.error != dosfs::Error::None) return std::nullopt;
    if (auto bat = findBatchIn(r.hostDir, r.hostPath.substr(r.hostPath.rfind('/') + 1)))
      return Command{*bat, true};
    if (r.exists && !dosName && isProgram(r.hostPath)) return Command{r.hostPath, false};
    return std::nullopt;
  }
  if (auto here = drives.currentHostDir(drives.currentDrive()))
    if (auto bat = findBatchIn(*here, word)) return Command{*bat, true};
  for (const std::string& dir : searchDirs(drives)) {
    if (!dosName)
      if (auto found = findIn(dir, word)) return Command{*found, false};
    if (auto bat = findBatchIn(dir, word)) return Command{*bat, true};
  }
  return std::nullopt;
}

bool namesProcessor(const std::string& word) {
  auto comspec = getVar("COMSPEC");
  if (comspec && !comspec->empty() && word == *comspec) return true;
  std::string u = dosfs::upper(word);
  u.erase(0, u.find_last_of("\\/:") + 1);
  return u == "COMMAND" || u == "COMMAND.COM";
}

std::string processorPath() {
  return dosfs::libexecDir() + "/doscmd";
}

std::vector<std::string> processorArgs(const std::string& tail) {
  std::vector<std::string> argv = {"doscmd"};
  for (size_t i = 0; i + 1 < tail.size(); ++i) {
    char s = static_cast<char>(tail[i + 1] & ~0x20);
    if (tail[i] != '/' || (s != 'C' && s != 'K')) continue;
    size_t from =
        i + 2 < tail.size() && (tail[i + 2] == ' ' || tail[i + 2] == '\t') ? i + 3 : i + 2;
    argv.push_back(std::string("/") + s);
    argv.push_back(tail.substr(from));
    break;  // "/C" is the last switch: the rest is the line
  }
  return argv;
}

std::optional<std::string> findProgram(const dosfs::Drives& drives, const std::string& word) {
  auto c = findCommand(drives, word);
  if (!c || c->batch) return std::nullopt;
  return c->path;
}

pid_t startProgram(const Spawn& s) {
  if (s.path == kKeepPrintedJob) {
    pid_t pid = forkStage();
    if (pid != 0) return pid;
    // Only the job's pipe stays open, so its end is seen once the writer closes it.
    ::dup2(s.in, 0);
    ::dup2(s.err, 2);
    ::close_range(3, ~0U, 0);
    _exit(keepJob(0, 2, s.argv.at(1)));
  }
  std::vector<std::string> envStore = childEnvironment(s.drives);
  std::vector<char*> argv, envp;
  for (const std::string& a : s.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : envStore) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = forkStage();
  if (pid == 0) execChild(s, argv, envp);
  return pid;
}

int waitProgram(pid_t pid) {
  int status = reapStage(pid);
  if (status < 0) return 1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

std::optional<std::vector<std::string>> printerCommand(const dosfs::Drives& drives) {
  const char* setting = std::getenv("QUARLEX_PRINTER");
  std::vector<std::string> words;
  std::string w;
  for (const char* c = setting ? setting : "lp"; *c; ++c) {
    if (*c == ' ' || *c == '\t') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += *c;
    }
  }
  if (!w.empty()) words.push_back(w);
  std::optional<std::string> path;
  if (words.empty())
    path = std::nullopt;
  else if (words[0][0] == '/')
    path = isProgram(words[0]) ? std::optional<std::string>(words[0]) : std::nullopt;
  else
    path = findProgram(drives, words[0]);
  if (path) {
    words[0] = *path;
    return words;
  }
  if (auto folder = printedFolder()) return std::vector<std::string>{kKeepPrintedJob, *folder};
  return std::nullopt;
}

}  // namespace doscmd
