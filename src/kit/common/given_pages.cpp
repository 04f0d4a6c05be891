// Fresh pages for a piece handed to a pipe: one mapping a piece, aligned to the large page size
// so that a piece of a few megabytes takes one fault to fill.
#include "kit/common/given_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace kit {
namespace {

constexpr size_t kLargePage = size_t{2} << 20;

size_t roundUp(size_t n, size_t to) {
  return (n + to - 1) / to * to;
}

// The room for n bytes: whole large pages from half of one on, else whole pages.
size_t roomFor(size_t n) {
  return n >= kLargePage / 2 ? roundUp(n, kLargePage) : roundUp(n, 4096);
}

}  // namespace

void GivenPages::start(size_t expected) {
  len_ = 0;
  size_t want = roomFor(std::max<size_t>(expected, 1));
  // Let go of the pages of the last piece (a pipe may hold them); touching the mapping again
  // faults in new ones.
  if (map_ && (mapLen_ < want || ::madvise(map_, mapLen_, MADV_DONTNEED) != 0)) drop();
  if (map_) return;
  // Large pages need a mapping aligned to their size: map one more and trim both ends.
  size_t extra = want >= kLargePage ? kLargePage : 0;
  void* raw =
      ::mmap(nullptr, want + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  auto base = reinterpret_cast<uintptr_t>(raw);
  uintptr_t at = extra ? roundUp(base, kLargePage) : base;
  if (at > base) ::munmap(raw, at - base);
  if (base + want + extra > at + want)
    ::munmap(reinterpret_cast<void*>(at + want), base + want + extra - (at + want));
  map_ = reinterpret_cast<void*>(at);
  mapLen_ = want;
  if (extra) ::madvise(map_, mapLen_, MADV_HUGEPAGE);
}

void GivenPages::append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!map_) start(bytes.size());
  if (len_ + bytes.size() > mapLen_) {
    // The piece is still being made, so its pages may move with a larger mapping.
    size_t want = roomFor(std::max(len_ + bytes.size(), mapLen_ * 2));
    void* m = ::mremap(map_, mapLen_, want, MREMAP_MAYMOVE);
    if (m == MAP_FAILED) throw std::bad_alloc();
    map_ = m, mapLen_ = want;
  }
  std::memcpy(static_cast<char*>(map_) + len_, bytes.data(), bytes.size());
  len_ += bytes.size();
}

GivenPages::GivenPages(GivenPages&& o) noexcept
    : map_(std::exchange(o.map_, nullptr)),
      mapLen_(std::exchange(o.mapLen_, 0)),
      len_(std::exchange(o.len_, 0)) {}

GivenPages& GivenPages::operator=(GivenPages&& o) noexcept {
  if (this != &o) {
    drop();
    map_ = std::exchange(o.map_, nullptr);
    mapLen_ = std::exchange(o.mapLen_, 0);
    len_ = std::exchange(o.len_, 0);
  }
  return *this;
}

void GivenPages::drop() {
  if (map_) ::munmap(map_, mapLen_);
  map_ = nullptr;
  mapLen_ = len_ = 0;
}

}  // namespace kit
