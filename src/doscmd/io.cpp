// Output handles with buffering and lazy opening, and line and key input.
#include "doscmd/io.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "doscmd/messages.h"
#include "doscmd/parser.h"
#include "dosfs/dosfs.h"
#include "kit/common/temporary.h"

namespace doscmd {

volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t inputShortened = 0;

namespace {

// Files being written, for the handler of a signal that ends the processor: a temporary file to
// remove, or an appended file to cut back.
struct PendingSlot {
  volatile std::sig_atomic_t used = 0;
  char temp[PATH_MAX] = {};  // a temporary file, or an appended file the line created
  int fd = -1;               // an appended file's descriptor
  off_t oldSize = -1;        // its length before the line (-1: the line created it)
  bool ctrlZ = false;
  volatile std::sig_atomic_t ownDescriptor = 0;  // see SafeFile::writtenOnlyThroughDescriptor
};
PendingSlot pending[4];

// Puts an appended file back to its old size, its final Ctrl-Z (which appending wrote over)
// included; the descriptor appends, so the Ctrl-Z is written at the end. Async-signal-safe.
void cutBack(int fd, off_t oldSize, bool ctrlZ) {
  if (::ftruncate(fd, ctrlZ ? oldSize - 1 : oldSize) != 0 || !ctrlZ) return;
  char z = 0x1A;
  if (::write(fd, &z, 1) != 1) {
    // the length is back; the Ctrl-Z could not be written again
  }
}

// Takes a failed line's output out of a file it appended to (async-signal-safe): a file it
// created is removed, an old one cut back to its old length. Only while the file ends where the
// line's last write through its descriptor left it: bytes past that are another program's, and
// the file is left as it is (false). A line that wrote nothing through the descriptor takes
// nothing when the descriptor is known to be its only way in; otherwise (a program may write at
// offsets through a descriptor of its own) the file is put back as before.
bool putBack(int fd, off_t oldSize, bool ctrlZ, const char* created, bool ownDescriptor,
             long long written = -1) {
  off_t start = created ? 0 : ctrlZ ? oldSize - 1 : oldSize;  // where the line's writes began
  off_t at = ::lseek(fd, 0, SEEK_CUR);  // appends leave it at the end of the last one
  struct stat st;
  if (at < 0 || ::fstat(fd, &st) != 0) return true;
  if (at == start && (ownDescriptor || st.st_size == start)) {
    // Nothing of the line's is in the file: it is not cut at all (a cut to the same length
    // would take what another appends at that moment), only its final Ctrl-Z goes back.
    if (st.st_size != start) return true;
    if (created)
      ::unlink(created);
    else if (ctrlZ)
      cutBack(fd, oldSize, ctrlZ);
    return true;
  }
  if (at != start && st.st_size != at) return false;
  if (written >= 0 && st.st_size != start + written) return false;  // others' lines among it
  if (created)
    ::unlink(created);
  else
    cutBack(fd, oldSize, ctrlZ);
  return true;
}

void tellLeft(int fd) {
  std::string_view m = msg::kAppendedMeanwhile;
  if (::write(fd, m.data(), m.size()) < 0 || ::write(fd, "\n", 1) < 0) {
    // nowhere to tell it
  }
}

// The programs of the running line (0: a free place).
std::atomic<pid_t> stages[64];

void sleepMs(long ms) {
  timespec t{0, ms * 1000000};
  ::nanosleep(&t, nullptr);
}

// Ends the line's programs: the signal first, so that they clean up after themselves, then
// after two seconds SIGKILL; returns once each has gone, and with it every write it was making.
void stopStages(int sig) {
  for (auto& s : stages)
    if (pid_t pid = s.load(); pid > 0) ::kill(pid, sig);
  for (int waited = 0;; waited += 10) {
    bool left = false;
    for (auto& s : stages) {
      pid_t pid = s.load();
      if (pid <= 0) continue;
      if (::waitpid(pid, nullptr, WNOHANG) == 0 && waited < 2000) {
        left = true;
        continue;
      }
      if (waited >= 2000) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
      }
      s.store(0);
    }
    if (!left) return;
    sleepMs(10);
  }
}

// Only async-signal-safe calls: the files being written are put back once nothing can write into
// them any more. The processor's own threads (SORT's and FIND's writers) are held off by the
// file-size limit, which makes every later write past the oldest cut point fail; the line's
// programs are ended and waited for.
void onEndingSignal(int sig) {
  off_t cut = -1;
  for (PendingSlot& p : pending) {
    off_t from = p.oldSize < 0 ? 0 : p.oldSize;  // a file the line created: from its start
    if (p.used && p.fd >= 0 && (cut < 0 || from < cut)) cut = from;
  }
  if (cut >= 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{static_cast<rlim_t>(cut), static_cast<rlim_t>(cut)};
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  stopStages(sig == SIGQUIT ? SIGTERM : sig);
  for (PendingSlot& p : pending) {
    if (!p.used) continue;
    if (p.fd < 0) {
      if (p.temp[0]) ::unlink(p.temp);
    } else if (!putBack(p.fd, p.oldSize, p.ctrlZ, p.temp[0] ? p.temp : nullptr, p.ownDescriptor)) {
      tellLeft(2);
    }
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void installEndingHandlers() {
  static bool done = false;
  if (done) return;
  done = true;
  struct sigaction sa = {};
  sa.sa_handler = onEndingSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGHUP, SIGTERM, SIGQUIT}) {
    struct sigaction old;
    // A signal that was already ignored at start, as under nohup, stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

int takeSlot() {
  installEndingHandlers();
  for (int i = 0; i < 4; ++i)
    if (!pending[i].used) {
      pending[i].temp[0] = 0;
      pending[i].fd = -1;
      pending[i].oldSize = -1;
      pending[i].ctrlZ = false;
      pending[i].ownDescriptor = 0;
      return i;
    }
  return -1;
}

void blockEnding(bool block) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGHUP, SIGTERM, SIGQUIT}) sigaddset(&set, sig);
  ::sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool hasWriteBits(const struct stat& st) {
  return (st.st_mode & 0222) != 0;
}

// Copies from the start of one descriptor to the current position of the other. The rewind is
// needed because writing left the source's offset at its end; the inner loop finishes short
// writes.
bool copyAll(int from, int to) {
  char buf[1 << 16];
  if (::lseek(from, 0, SEEK_SET) < 0) return false;
  for (ssize_t n; (n = ::read(from, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
  return true;
}

}  // namespace

pid_t forkStage() {
  installEndingHandlers();
  blockEnding(true);
  pid_t pid = ::fork();
  if (pid == 0) {
    forgetSafeFiles();
  } else if (pid > 0) {
    for (auto& s : stages) {
      pid_t none = 0;
      if (s.compare_exchange_strong(none, pid)) break;
    }
  }
  blockEnding(false);
  return pid;
}

int reapStage(pid_t pid) {
  // Waited for without reaping first: while it is on the list its id stays its own.
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  blockEnding(true);
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  for (auto& s : stages) {
    pid_t p = pid;
    if (s.compare_exchange_strong(p, 0)) break;
  }
  blockEnding(false);
  return got == pid ? status : -1;
}

std::string_view writeErrorMessage(int error, bool standardOutput) {
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) return msg::kInsufficientDisk;
  return standardOutput ? msg::kWriteFaultCon : msg::kFileCreation;
}

std::string_view descriptorErrorMessage(int error) {
  return error == EMFILE || error == ENFILE ? msg::kTooManyFiles : msg::kFileCreation;
}

mode_t newFileMode() {
  // Read once: nothing in the processor sets the umask, and XCOPY asks for each file.
  static const mode_t mode = [] {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

void forgetSafeFiles() {
  for (PendingSlot& p : pending) p.used = 0;
  for (auto& s : stages) s.store(0);
}

SafeFile::Refusal SafeFile::open(const std::string& path, bool append, mode_t newMode) {
  abandon();
  ownDescriptor_ = false;
  written_ = -1;
  struct stat st, lst;
  bool exists = ::stat(path.c_str(), &st) == 0;
  bool isLink = ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
  std::string hostPath = path;
  if (isLink && !exists) {  // a link to nothing yet: the new file is made where it leads
    auto end = dosfs::followLinks(path);
    if (!end) return Refusal::CannotCreate;
    hostPath = *end;
    isLink = false;
  }
  target_ = hostPath;
  if (exists && S_ISDIR(st.st_mode)) return Refusal::CannotCreate;
  if (exists && S_ISREG(st.st_mode) && (!hasWriteBits(st) || ::access(hostPath.c_str(), W_OK) != 0))
    return Refusal::NoPermission;
  if (exists && !S_ISREG(st.st_mode)) {  // a device or a pipe: written as it is
    fd_ = ::open(hostPath.c_str(), O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0));
    if (fd_ < 0) return errno == EACCES ? Refusal::NoPermission : Refusal::CannotCreate;
    kind_ = Kind::Direct;
    return Refusal::None;
  }
  blockEnding(true);
  slot_ = takeSlot();
  if (append) {
    // Every write goes to the end as it is made, so appenders at the same time keep every line.
    const int flags = O_RDWR | O_APPEND | O_CLOEXEC;
    fd_ = ::open(hostPath.c_str(), flags | (exists ? 0 : O_CREAT | O_EXCL), newMode);
    created_ = !exists && fd_ >= 0;
    if (fd_ < 0 && !exists && errno == EEXIST) fd_ = ::open(hostPath.c_str(), flags);  // just made
    if (fd_ < 0) {
      blockEnding(false);
      return errno == EACCES ? Refusal::NoPermission : Refusal::CannotCreate;
    }
    oldSize_ = ::lseek(fd_, 0, SEEK_END);
    char last = 0;
    if (oldSize_ > 0 && ::pread(fd_, &last, 1, oldSize_ - 1) == 1 && last == 0x1A &&
        ::ftruncate(fd_, oldSize_ - 1) == 0) {
      endedInCtrlZ_ = true;  // appending starts over a final Ctrl-Z, as DOS did
      ::lseek(fd_, 0, SEEK_END);
    }
    if (slot_ >= 0) {
      PendingSlot& p = pending[slot_];
      if (created_ && hostPath.size() < PATH_MAX) std::strcpy(p.temp, hostPath.c_str());
      p.fd = fd_;
      p.oldSize = created_ ? -1 : oldSize_;
      p.ctrlZ = endedInCtrlZ_;
      p.used = 1;
    }
    kind_ = Kind::Append;
    blockEnding(false);
    return Refusal::None;
  }
  // The temporary file lives beside the real file, so a rename can put it in place.
  std::string real = hostPath;
  if (isLink && exists) {
    char buf[PATH_MAX];
    if (::realpath(hostPath.c_str(), buf)) real = buf;
  }
  // Links stay only when the file itself is rewritten; so does an owner we cannot give it back to.
  copyBack_ =
      exists && (isLink || st.st_nlink > 1 || (::geteuid() != 0 && st.st_uid != ::geteuid()));
  std::string dir = real.substr(0, real.rfind('/'));
  bool staged = false;  // in the system's temporary folder, readable by its owner alone
  fd_ = kit::makeTemporary(dir, temp_);
  if (fd_ < 0 && exists) {  // a folder we may not write in: the temporary goes elsewhere
    const char* tmp = std::getenv("TMPDIR");
    fd_ = kit::makeTemporary(tmp && *tmp ? tmp : "/tmp", temp_);
    copyBack_ = staged = true;
  }
  if (fd_ < 0) {
    temp_.clear();
    blockEnding(false);
    return errno == EACCES ? Refusal::NoPermission : Refusal::CannotCreate;
  }
  if (slot_ >= 0 && temp_.size() < PATH_MAX) {
    std::strcpy(pending[slot_].temp, temp_.c_str());
    pending[slot_].used = 1;
  }
  if (staged) {
    // copied into the real file at the end, which keeps its own mode
  } else if (exists) {
    // New content loses the set-id bits unless the superuser writes it, as a write does.
    mode_t keep = ::geteuid() == 0 ? 07777 : 01777;
    ::fchmod(fd_, st.st_mode & keep);
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
      // not ours to give away: the file stays ours, as a rewrite by its owner would leave it
    }
  } else {
    ::fchmod(fd_, newMode & 01777);  // a new file never gets set-id bits
  }
  kind_ = Kind::Replace;
  blockEnding(false);
  return Refusal::None;
}

void SafeFile::keepTimes(const timespec times[2]) {
  times_ = true;
  timeValues_[0] = times[0];
  timeValues_[1] = times[1];
}

bool SafeFile::commit() {
  if (kind_ == Kind::None) return true;
  bool ok = true;
  int saved = 0;
  blockEnding(true);  // a signal now would leave a file rewritten in place half done
  switch (kind_) {
    case Kind::None:
      break;
    case Kind::Direct:
    case Kind::Append:
      if (kind_ == Kind::Append && endedInCtrlZ_ && ::lseek(fd_, 0, SEEK_END) == oldSize_ - 1)
        cutBack(fd_, oldSize_, true);  // nothing appended: the Ctrl-Z goes back
      if (times_ && kind_ == Kind::Append) ::futimens(fd_, timeValues_);
      ok = ::close(fd_) == 0;
      saved = errno;
      break;
    case Kind::Replace:
      if (copyBack_) {
        // Into the real file itself, so its links, mode and owner stay.
        int real = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        off_t size = ::lseek(fd_, 0, SEEK_END);
        ok = real >= 0 && copyAll(fd_, real) && ::ftruncate(real, size) == 0;
        saved = errno;
        if (ok && times_) ::futimens(real, timeValues_);
        if (real >= 0) ok = ::close(real) == 0 && ok;
        ::close(fd_);
        ::unlink(temp_.c_str());
      } else {
        if (times_) ::futimens(fd_, timeValues_);
        ok = ::close(fd_) == 0;
        saved = errno;
        ok = ok && ::rename(temp_.c_str(), target_.c_str()) == 0;
        if (!ok) {
          saved = saved ? saved : errno;
          ::unlink(temp_.c_str());
        }
      }
      break;
  }
  fd_ = -1;
  kind_ = Kind::None;
  if (slot_ >= 0) pending[slot_].used = 0;
  slot_ = -1;
  blockEnding(false);
  errno = saved;
  return ok;
}

void SafeFile::writtenOnlyThroughDescriptor() {
  ownDescriptor_ = true;
  if (slot_ >= 0) pending[slot_].ownDescriptor = 1;
}

std::atomic<long long>* SafeFile::writeCount() {
  if (kind_ != Kind::Append || !ownDescriptor_) return nullptr;
  written_ = 0;
  return &written_;
}

bool SafeFile::abandon() {
  if (kind_ == Kind::None) return true;
  blockEnding(true);
  bool whole = true;
  if (kind_ == Kind::Append)
    whole = putBack(fd_, oldSize_, endedInCtrlZ_, created_ ? target_.c_str() : nullptr,
                    ownDescriptor_, written_.load());
  if (fd_ >= 0) ::close(fd_);
  if (kind_ == Kind::Replace) ::unlink(temp_.c_str());
  fd_ = -1;
  kind_ = Kind::None;
  ownDescriptor_ = false;
  written_ = -1;
  if (slot_ >= 0) pending[slot_].used = 0;
  slot_ = -1;
  blockEnding(false);
  return whole;
}

Output::Output(Output&& o) noexcept {
  *this = std::move(o);
}

Output& Output::operator=(Output&& o) noexcept {
  std::swap(fd_, o.fd_);
  std::swap(failed_, o.failed_);
  std::swap(errno_, o.errno_);
  std::swap(buf_, o.buf_);
  std::swap(tally_, o.tally_);
  return *this;
}

Output::~Output() {
  flush();
}

bool Output::open() {
  if (fd_ >= 0) return true;
  if (!failed_) {  // no descriptor (a closed standard output): a write is an error
    failed_ = true;
    errno_ = EBADF;
  }
  return false;
}

bool Output::materialize() {
  return fd_ >= 0;
}

void Output::write(std::string_view s) {
  if (s.size() < (256 << 10)) {
    buf_.append(s);
    if (buf_.size() >= (256 << 10)) flush();
    return;
  }
  flush();  // a large piece goes out as it is, not copied into the buffer first
  if (open()) send(s);
}

void Output::flush() {
  // An empty buffer returns before open(), so flushing alone never creates a lazy file. Text that
  // has nowhere to go is dropped.
  if (buf_.empty() || (!open())) {
    buf_.clear();
    return;
  }
  send(buf_);
  buf_.clear();
}

void Output::send(std::string_view s) {
  const char* p = s.data();
  size_t left = s.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      errno_ = n < 0 ? errno : ENOSPC;
      failed_ = true;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
    if (tally_) tally_->fetch_add(n);
  }
}

std::optional<std::string> readLine(int fd) {
  std::string line;
  char c;
  for (;;) {
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR && !interrupted) continue;
    if (n <= 0) {
      if (line.empty()) return std::nullopt;
      break;
    }
    if (c == '\n') break;
    line += c;
    // Past the longest line the parser takes the line is handed over (and refused as too
    // long): a line end that never comes cannot fill the memory.
    if (line.size() > kMaxLineLength) break;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Changes the terminal only for this one key and leaves signal keys working, as ISIG is untouched.
// Every way out of the loop reaches the restore below it.
int readKey(int fd, int timeoutMs) {
  termios saved;
  bool tty = ::tcgetattr(fd, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  int result = -1;
  for (;;) {
    if (timeoutMs >= 0) {
      pollfd p{fd, POLLIN, 0};
      int n = ::poll(&p, 1, timeoutMs);
      if (n == 0) {
        result = -2;
        break;
      }
      // Trying again starts the full timeout anew.
      if (n < 0 && errno == EINTR && !interrupted) continue;
      if (n < 0) break;
    }
    unsigned char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR && !interrupted) continue;
    if (n == 1) result = c;
    break;
  }
  if (tty) ::tcsetattr(fd, TCSANOW, &saved);
  return result;
}

void waitKey(int fd) {
  readKey(fd, -1);
}

}  // namespace doscmd
