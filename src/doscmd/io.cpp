// Output handles with buffering and lazy opening, and line and key input.
#include "doscmd/io.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace doscmd {

volatile std::sig_atomic_t interrupted = 0;

Output Output::lazyFile(std::string hostPath, bool append) {
  Output o;
  o.path_ = std::move(hostPath);
  o.append_ = append;
  return o;
}

Output::Output(Output&& o) noexcept {
  *this = std::move(o);
}

Output& Output::operator=(Output&& o) noexcept {
  std::swap(fd_, o.fd_);
  std::swap(owned_, o.owned_);
  std::swap(failed_, o.failed_);
  std::swap(path_, o.path_);
  std::swap(append_, o.append_);
  std::swap(buf_, o.buf_);
  return *this;
}

Output::~Output() {
  flush();
  if (owned_ && fd_ >= 0) ::close(fd_);
}

bool Output::open() {
  if (fd_ >= 0) return true;
  if (path_.empty() || failed_) return false;
  int flags = O_WRONLY | O_CREAT | (append_ ? 0 : O_TRUNC);
  if (append_) flags = O_RDWR | O_CREAT;
  fd_ = ::open(path_.c_str(), flags | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    failed_ = true;
    return false;
  }
  owned_ = true;
  if (append_) {
    off_t end = ::lseek(fd_, 0, SEEK_END);
    char last = 0;
    if (end > 0 && ::pread(fd_, &last, 1, end - 1) == 1 && last == 0x1A) ::lseek(fd_, -1, SEEK_END);
  }
  return true;
}

bool Output::materialize() {
  return open();
}

void Output::write(std::string_view s) {
  buf_.append(s);
  if (buf_.size() >= (256 << 10)) flush();
}

void Output::flush() {
  if (buf_.empty() || (!open())) {
    buf_.clear();
    return;
  }
  const char* p = buf_.data();
  size_t left = buf_.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  buf_.clear();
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
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void waitKey(int fd) {
  termios saved;
  bool tty = ::tcgetattr(fd, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  char c;
  while (::read(fd, &c, 1) < 0 && errno == EINTR && !interrupted) {
  }
  if (tty) ::tcsetattr(fd, TCSANOW, &saved);
}

}  // namespace doscmd
