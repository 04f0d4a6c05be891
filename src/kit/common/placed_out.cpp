// Standard output written in place by several threads: the file's space is reserved with
// fallocate (so a full disk is an error, never a fault on a mapped page), stretches of it are
// mapped while pieces are copied in, and the file is cut to its true end at the finish.
#include "kit/common/placed_out.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "kit/common/tool.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; an older kernel refuses it and faults page by page
#endif

namespace kit {
namespace {

// Disk space is reserved ahead, as much as the output has so far (at least 1 MB, at most
// 64 MB), so that fallocate is called seldom and a small output claims little.
constexpr size_t kReserveMin = size_t(1) << 20, kReserveMax = size_t(64) << 20;

[[noreturn]] void writeError(int err) {
  throw Failure("standard output", "write error: " + systemReason(err));
}

// While pieces are being placed, an interrupted run (Ctrl-C, a kill, a hang-up) cuts the file
// back to where the output started, as a failure does, instead of leaving the space not yet
// filled in as zeros. A thread still copying into the cut-back file faults: the run ends all the
// same, with the interrupting signal's status.
std::atomic<long long> gCutTo{-1};
std::atomic<int> gCutFd{-1}, gInterrupt{0};

void onFaultAfterCut(int) {
  ::_exit(128 + gInterrupt.load());
}

void onInterrupt(int sig) {
  long long to = gCutTo.load();
  if (to >= 0) {
    gInterrupt = sig;
    ::signal(SIGBUS, onFaultAfterCut);
    // No thread may make the file longer again before the run ends: space reserved now fails.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim;
    if (::getrlimit(RLIMIT_FSIZE, &lim) == 0) {
      lim.rlim_cur = static_cast<rlim_t>(to);
      ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    int r = ::ftruncate(gCutFd.load(), static_cast<off_t>(to));
    (void)r;
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void cutBackWhenInterrupted(int fd, size_t to) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction old;
      if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
        ::signal(sig, onInterrupt);
    }
  });
  gCutFd = fd;
  gCutTo = static_cast<long long>(to);
}

// File systems where the space fallocate reserves is all a written page needs, so that a
// mapped page can never fault for want of space: ext2/3/4, XFS and tmpfs. Elsewhere (copy on
// write, network file systems) the output is written the ordinary way.
bool reservedSpaceSuffices(int fd) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x01021994:  // tmpfs
      return true;
    default:
      return false;
  }
}

}  // namespace

std::unique_ptr<PlacedOut> PlacedOut::open() {
  Out::get().flush();
  struct stat st;
  if (::fstat(1, &st) != 0 || !S_ISREG(st.st_mode) || !reservedSpaceSuffices(1)) return nullptr;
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
    : fd_(fd), start_(start), oldSize_(oldSize), end_(start), allocated_(start) {
  cutBackWhenInterrupted(fd, std::max(start, oldSize));
}

PlacedOut::~PlacedOut() {
  for (auto& [index, seg] : segments_)
    if (seg.map) ::munmap(seg.map, kSegment);
  if (!finished_) {
    int r = ::ftruncate(fd_, static_cast<off_t>(std::max(start_, oldSize_)));
    (void)r;
    ::lseek(1, static_cast<off_t>(start_), SEEK_SET);
  }
  gCutTo = -1;
  ::close(fd_);
}

size_t PlacedOut::reserve(size_t n) {
  std::lock_guard<std::mutex> lk(m_);
  if (failed_) writeError(failed_);
  size_t at = end_;
  if (at + n > allocated_) {
    size_t ahead = std::clamp(allocated_ - start_, kReserveMin, kReserveMax);
    size_t upTo = std::max(at + n, allocated_ + ahead);
    int err = ::posix_fallocate(fd_, static_cast<off_t>(allocated_),
                                static_cast<off_t>(upTo - allocated_));
    if (err == ENOSPC && upTo > at + n) {  // no room ahead: perhaps room for this piece
      upTo = at + n;
      err = ::posix_fallocate(fd_, static_cast<off_t>(allocated_),
                              static_cast<off_t>(upTo - allocated_));
    }
    if (err != 0) {
      failed_ = err;  // the pieces waiting for their turn fail with it
      turns_.abandon();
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
  try {
    turns_.wait(seq);
  } catch (const std::runtime_error&) {
    std::lock_guard<std::mutex> lk(m_);
    writeError(failed_ ? failed_ : ECANCELED);
  }
  size_t at = reserve(n);
  turns_.pass();
  return at;
}

void PlacedOut::abandon() {
  {
    std::lock_guard<std::mutex> lk(m_);
    if (!failed_) failed_ = ECANCELED;
  }
  turns_.abandon();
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
  if (it->second.map) ::munmap(it->second.map, kSegment);
  segments_.erase(it);
}

void PlacedOut::counted(size_t pos, size_t n) {
  while (n > 0) {
    size_t index = pos / kSegment, k = std::min(n, kSegment - pos % kSegment);
    segments_[index].put += k;
    dropIfComplete(index);
    pos += k, n -= k;
  }
}

void PlacedOut::put(size_t at, std::string_view bytes) {
  size_t pos = start_ + at;
  // One thread at a time writes its piece the ordinary way, which costs the kernel least; the
  // others copy theirs into the mapping meanwhile instead of waiting for the file.
  if (!writing_.exchange(true)) {
    struct Done {
      std::atomic<bool>& w;
      ~Done() { w = false; }
    } done{writing_};
    while (!bytes.empty()) {
      ssize_t w = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(pos));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) writeError(w < 0 ? errno : ENOSPC);
      size_t n = static_cast<size_t>(w);
      {
        std::lock_guard<std::mutex> lk(m_);
        counted(pos, n);
      }
      pos += n;
      bytes.remove_prefix(n);
    }
    return;
  }
  while (!bytes.empty()) {
    size_t index = pos / kSegment, within = pos % kSegment;
    size_t n = std::min(bytes.size(), kSegment - within);
    char* map;
    {
      std::lock_guard<std::mutex> lk(m_);
      map = segmentFor(index);
    }
    // The pages are made writable in one call first (from the start of the first page): a fault
    // for each costs far more.
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_t from = within / page * page;
    ::madvise(map + from, within + n - from, MADV_POPULATE_WRITE);
    std::memcpy(map + within, bytes.data(), n);  // the segment stays until these bytes count
    {
      std::lock_guard<std::mutex> lk(m_);
      counted(pos, n);
    }
    pos += n;
    bytes.remove_prefix(n);
  }
}

void PlacedOut::finish() {
  std::lock_guard<std::mutex> lk(m_);
  for (auto& [index, seg] : segments_)
    if (seg.map) ::munmap(seg.map, kSegment);
  segments_.clear();
  if (::ftruncate(fd_, static_cast<off_t>(std::max(end_, oldSize_))) != 0) writeError(errno);
  ::lseek(1, static_cast<off_t>(end_), SEEK_SET);
  finished_ = true;
  gCutTo = -1;
}

}  // namespace kit
