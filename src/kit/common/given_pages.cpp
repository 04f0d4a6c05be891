// Fresh pages for a piece handed to a pipe: mapped for the piece alone, aligned to the large
// page size so that a piece of a few megabytes takes one fault to fill.
#include "kit/common/given_pages.h"

#include <sys/mman.h>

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

}  // namespace

void GivenPages::fill(std::string_view piece) {
  len_ = 0;
  if (piece.empty()) return;
  size_t want = piece.size() >= kLargePage / 2 ? roundUp(piece.size(), kLargePage)
                                               : roundUp(piece.size(), 4096);
  // Let go of the pages filled before (a pipe may hold them); touching the mapping again
  // faults in new ones.
  if (map_ && (mapLen_ < want || ::madvise(map_, mapLen_, MADV_DONTNEED) != 0)) drop();
  if (!map_) {
    // Large pages need a mapping aligned to their size: map one more and trim both ends.
    size_t extra = want >= kLargePage ? kLargePage : 0;
    void* raw =
        ::mmap(nullptr, want + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    auto base = reinterpret_cast<uintptr_t>(raw);
    uintptr_t start = extra ? roundUp(base, kLargePage) : base;
    if (start > base) ::munmap(raw, start - base);
    if (base + want + extra > start + want)
      ::munmap(reinterpret_cast<void*>(start + want), base + want + extra - (start + want));
    map_ = reinterpret_cast<void*>(start);
    mapLen_ = want;
    if (extra) ::madvise(map_, mapLen_, MADV_HUGEPAGE);
  }
  std::memcpy(map_, piece.data(), piece.size());
  len_ = piece.size();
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
