// Lazy block reading, byte scans and string search over a file too large to hold in memory.
#include "kit/browz/source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace browz {

FileSource::FileSource(int fd, uint32_t blockSize, size_t cacheBlocks)
    : fd_(fd), blockSize_(std::max<uint32_t>(blockSize, 1)), cacheBlocks_(cacheBlocks) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw std::runtime_error(std::strerror(errno));
  size_ = static_cast<uint64_t>(st.st_size);
}

FileSource::~FileSource() {
  ::close(fd_);
}

// Reads up to n bytes at pos into buf; a short count means the file ended (or shrank).
static size_t readAt(int fd, char* buf, size_t n, uint64_t pos) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, buf + got, n - got, static_cast<off_t>(pos + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw std::runtime_error(std::strerror(errno));
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

std::string_view FileSource::block(uint64_t index) {
  auto it = map_.find(index);
  if (it != map_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return lru_.front().second;
  }
  std::string data(blockSize_, '\0');
  data.resize(readAt(fd_, data.data(), blockSize_, index * blockSize_));
  lru_.emplace_front(index, std::move(data));
  map_[index] = lru_.begin();
  if (lru_.size() > cacheBlocks_) {
    map_.erase(lru_.back().first);
    lru_.pop_back();
  }
  return lru_.front().second;
}

std::string FileSource::read(uint64_t pos, size_t n) {
  std::string out;
  if (pos >= size_) return out;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - pos));
  out.reserve(n);
  while (out.size() < n) {
    uint64_t p = pos + out.size();
    std::string_view b = block(p / blockSize_);
    size_t off = static_cast<size_t>(p % blockSize_);
    if (off >= b.size()) break;
    out.append(b.substr(off, n - out.size()));
  }
  return out;
}

unsigned char FileSource::at(uint64_t pos) {
  std::string_view b = block(pos / blockSize_);
  size_t off = static_cast<size_t>(pos % blockSize_);
  return off < b.size() ? static_cast<unsigned char>(b[off]) : 0;
}

uint64_t FileSource::findForward(char c, uint64_t from, uint64_t limit) {
  limit = std::min(limit, size_);
  for (uint64_t p = from; p < limit;) {
    std::string_view b = block(p / blockSize_);
    size_t off = static_cast<size_t>(p % blockSize_);
    if (off >= b.size()) return limit;
    size_t n = static_cast<size_t>(std::min<uint64_t>(b.size() - off, limit - p));
    if (const void* hit = std::memchr(b.data() + off, c, n))
      return p + static_cast<uint64_t>(static_cast<const char*>(hit) - (b.data() + off));
    p += n;
  }
  return limit;
}

uint64_t FileSource::findBackward(char c, uint64_t before, uint64_t limit) {
  before = std::min(before, size_);
  for (uint64_t p = before; p > limit;) {
    uint64_t start = std::max(limit, (p - 1) / blockSize_ * blockSize_);
    std::string_view b = block(start / blockSize_);
    size_t off = static_cast<size_t>(start % blockSize_);
    size_t n = static_cast<size_t>(p - start);
    if (off + n > b.size()) n = b.size() > off ? b.size() - off : 0;
    if (const void* hit = ::memrchr(b.data() + off, c, n))
      return start + static_cast<uint64_t>(static_cast<const char*>(hit) - (b.data() + off));
    p = start;
  }
  return kNone;
}

// Search reads large windows directly, overlapping by the needle's length less one, so the
// cache of displayed blocks is not flushed by a scan through the whole file.
static size_t searchWindow(uint32_t blockSize, size_t needle) {
  return std::max<size_t>(static_cast<size_t>(blockSize) * 16, needle * 2);
}

uint64_t FileSource::search(std::string_view needle, uint64_t from) {
  if (needle.empty() || from >= size_ || needle.size() > size_ - from) return kNone;
  std::vector<char> buf(searchWindow(blockSize_, needle.size()));
  for (uint64_t p = from; p + needle.size() <= size_;) {
    size_t got = readAt(fd_, buf.data(), buf.size(), p);
    if (got < needle.size()) return kNone;
    const void* hit = ::memmem(buf.data(), got, needle.data(), needle.size());
    if (hit) return p + static_cast<uint64_t>(static_cast<const char*>(hit) - buf.data());
    p += got - (needle.size() - 1);
  }
  return kNone;
}

// The last occurrence in the window that starts before limit: found by scanning the window
// forwards with memmem, which is several times faster than a backward byte-by-byte search.
static size_t lastIn(std::string_view w, std::string_view needle, uint64_t limit) {
  size_t last = std::string_view::npos;
  for (size_t at = 0; at + needle.size() <= w.size() && at < limit;) {
    const void* hit = ::memmem(w.data() + at, w.size() - at, needle.data(), needle.size());
    if (!hit) break;
    size_t h = static_cast<size_t>(static_cast<const char*>(hit) - w.data());
    if (h >= limit) break;
    last = h;
    at = h + 1;
  }
  return last;
}

uint64_t FileSource::searchBack(std::string_view needle, uint64_t before) {
  before = std::min(before, size_);
  if (needle.empty()) return kNone;
  std::vector<char> buf(searchWindow(blockSize_, needle.size()));
  // Windows end at `end`; a match must start before `before`, so it may run past it.
  uint64_t end = std::min(size_, before + needle.size() - 1);
  while (end >= needle.size()) {
    uint64_t start = end > buf.size() ? end - buf.size() : 0;
    size_t got = readAt(fd_, buf.data(), static_cast<size_t>(end - start), start);
    size_t hit = lastIn(std::string_view(buf.data(), got), needle, before - start);
    if (hit != std::string_view::npos) return start + hit;
    if (start == 0) break;
    end = start + needle.size() - 1;
  }
  return kNone;
}

}  // namespace browz
