// Standard output written in place by several threads: the file's space is reserved with
// fallocate (so a full disk is an error, never a fault on a mapped page), stretches of it are
// mapped while pieces are copied in, and the file is cut to its true end at the finish.
#include "kit/common/placed_out.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/common/tool.h"

namespace kit {
namespace {

// Disk space is reserved this far ahead, so that fallocate is called once per stretch.
constexpr size_t kReserveAhead = 4 * PlacedOut::kSegment;

[[noreturn]] void writeError(int err) {
  throw Failure("standard output", "write error: " + systemReason(err));
}

}  // namespace

std::unique_ptr<PlacedOut> PlacedOut::open() {
  Out::get().flush();
  struct stat st;
  if (::fstat(1, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  int flags = ::fcntl(1, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return nullptr;
  off_t pos = (flags & O_APPEND) ? st.st_size : ::lseek(1, 0, SEEK_CUR);
  if (pos < 0) return nullptr;
  // A shared writable mapping needs a descriptor open for reading and writing.
  int fd = (flags & O_ACCMODE) == O_RDWR ? ::fcntl(1, F_DUPFD_CLOEXEC, 3)
                                         : ::open("/proc/self/fd/1", O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat again;
  if (::fstat(fd, &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino ||
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, pos, 1) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<PlacedOut>(
      new PlacedOut(fd, static_cast<size_t>(pos), static_cast<size_t>(st.st_size)));
}

PlacedOut::PlacedOut(int fd, size_t start, size_t oldSize)
    : fd_(fd), start_(start), oldSize_(oldSize), end_(start), allocated_(start) {}

PlacedOut::~PlacedOut() {
  for (auto& [index, seg] : segments_) ::munmap(seg.map, kSegment);
  if (!finished_) {
    int r = ::ftruncate(fd_, static_cast<off_t>(std::max(start_, oldSize_)));
    (void)r;
    ::lseek(1, static_cast<off_t>(start_), SEEK_SET);
  }
  ::close(fd_);
}

size_t PlacedOut::reserve(size_t n) {
  std::lock_guard<std::mutex> lk(m_);
  if (failed_) writeError(failed_);
  size_t at = end_;
  if (at + n > allocated_) {
    size_t upTo = std::max(at + n, allocated_ + kReserveAhead);
    int err = ::posix_fallocate(fd_, static_cast<off_t>(allocated_),
                                static_cast<off_t>(upTo - allocated_));
    if (err == ENOSPC && upTo > at + n) {  // no room ahead: perhaps room for this piece
      upTo = at + n;
      err = ::posix_fallocate(fd_, static_cast<off_t>(allocated_),
                              static_cast<off_t>(upTo - allocated_));
    }
    if (err != 0) {
      failed_ = err;  // the pieces waiting for their turn fail with it
      turnCv_.notify_all();
      writeError(err);
    }
    allocated_ = upTo;
  }
  end_ = at + n;
  // The stretches the reserved end has passed may now be complete.
  for (size_t i = at / kSegment; i < end_ / kSegment; ++i) dropIfComplete(i);
  return at - start_;
}

size_t PlacedOut::reserveInTurn(uint64_t seq, size_t n) {
  {
    std::unique_lock<std::mutex> lk(m_);
    turnCv_.wait(lk, [&] { return turn_ == seq || failed_; });
    if (failed_) writeError(failed_);
  }
  size_t at = reserve(n);
  {
    std::lock_guard<std::mutex> lk(m_);
    ++turn_;
  }
  turnCv_.notify_all();
  return at;
}

void PlacedOut::abandon() {
  {
    std::lock_guard<std::mutex> lk(m_);
    if (!failed_) failed_ = ECANCELED;
  }
  turnCv_.notify_all();
}

char* PlacedOut::segmentFor(size_t index) {
  Segment& seg = segments_[index];
  if (!seg.map) {
    void* p = ::mmap(nullptr, kSegment, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                     static_cast<off_t>(index * kSegment));
    if (p == MAP_FAILED) {
      int err = errno;
      segments_.erase(index);
      writeError(err);
    }
    seg.map = static_cast<char*>(p);
  }
  return seg.map;
}

size_t PlacedOut::expectedIn(size_t index) {
  size_t lo = std::max(index * kSegment, start_), hi = std::min((index + 1) * kSegment, end_);
  return hi > lo ? hi - lo : 0;
}

void PlacedOut::dropIfComplete(size_t index) {
  auto it = segments_.find(index);
  if (it == segments_.end() || end_ < (index + 1) * kSegment) return;
  if (it->second.put < expectedIn(index)) return;
  ::munmap(it->second.map, kSegment);
  segments_.erase(it);
}

void PlacedOut::put(size_t at, std::string_view bytes) {
  size_t pos = start_ + at;
  while (!bytes.empty()) {
    size_t index = pos / kSegment, within = pos % kSegment;
    size_t n = std::min(bytes.size(), kSegment - within);
    char* map;
    {
      std::lock_guard<std::mutex> lk(m_);
      map = segmentFor(index);
    }
    std::memcpy(map + within, bytes.data(), n);  // the segment stays until these bytes count
    {
      std::lock_guard<std::mutex> lk(m_);
      segments_[index].put += n;
      dropIfComplete(index);
    }
    pos += n;
    bytes.remove_prefix(n);
  }
}

void PlacedOut::finish() {
  std::lock_guard<std::mutex> lk(m_);
  for (auto& [index, seg] : segments_) ::munmap(seg.map, kSegment);
  segments_.clear();
  if (::ftruncate(fd_, static_cast<off_t>(std::max(end_, oldSize_))) != 0) writeError(errno);
  ::lseek(1, static_cast<off_t>(end_), SEEK_SET);
  finished_ = true;
}

}  // namespace kit
