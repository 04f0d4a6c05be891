// A regular input file mapped whole, so that a tool cuts its blocks in place instead of reading
// them; what is done with is let go, so that the memory the tool shows stays small.
#pragma once

#include <cstddef>

namespace kit {

class MappedInput {
 public:
  // Maps fd from where it stands to its end; mapped() is false for anything but a regular
  // file with text left, or when the mapping fails (then read it as before).
  explicit MappedInput(int fd);
  ~MappedInput();  // the descriptor is left at the end of the file, as after reading it all
  MappedInput(const MappedInput&) = delete;
  MappedInput& operator=(const MappedInput&) = delete;

  bool mapped() const { return map_ != nullptr; }
  const char* text() const { return text_; }
  size_t size() const { return size_; }
  // Everything before text() + end is done with; let go in large steps, since each costs every
  // thread of the tool a flush of its address translations.
  void release(size_t end);

  static constexpr size_t kReleaseStep = size_t(32) << 20;

 private:
  int fd_;
  char* map_ = nullptr;
  const char* text_ = nullptr;
  size_t base_ = 0, mapLen_ = 0, size_ = 0, page_ = 4096, released_ = 0;
};

}  // namespace kit
