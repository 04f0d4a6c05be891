// A regular input file mapped whole and let go behind the tool as it works through it.
#include "kit/common/mapped_input.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

MappedInput::MappedInput(int fd) : fd_(fd) {
  struct stat st;
  off_t pos = ::lseek(fd, 0, SEEK_CUR);
  // Text must remain after pos, so the length mapped below is never zero.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || pos < 0 || st.st_size <= pos) return;
  size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // mmap needs a page-aligned offset: with 4096-byte pages, pos 5000 gives base_ 4096, and text_
  // starts 904 bytes into the mapping.
  base_ = static_cast<size_t>(pos) / page * page;
  mapLen_ = static_cast<size_t>(st.st_size) - base_;
  void* m = ::mmap(nullptr, mapLen_, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(base_));
  if (m == MAP_FAILED) return;
  map_ = static_cast<char*>(m);
  ::madvise(map_, mapLen_, MADV_SEQUENTIAL);
  text_ = map_ + (static_cast<size_t>(pos) - base_);
  size_ = static_cast<size_t>(st.st_size - pos);
  page_ = page;
}

MappedInput::~MappedInput() {
  if (!map_) return;
  ::munmap(map_, mapLen_);
  ::lseek(fd_, static_cast<off_t>(base_ + mapLen_), SEEK_SET);
}

void MappedInput::release(size_t end) {
  // Counted from map_, as released_ is, and rounded down so that a page still holding text after
  // end is kept.
  size_t upTo = static_cast<size_t>(text_ + end - map_) / page_ * page_;
  // An end before an earlier one also stops here, so released_ never goes back.
  if (upTo < released_ + kReleaseStep) return;
  ::madvise(map_ + released_, upTo - released_, MADV_DONTNEED);
  released_ = upTo;
}

}  // namespace kit
