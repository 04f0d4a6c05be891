// A file read lazily by byte position: fixed-size blocks fetched with pread on demand and kept
// in a small cache, so a file of any size opens at once and only the parts shown are read.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace browz {

inline constexpr uint32_t kDefaultBlock = 64 * 1024;

class FileSource {
 public:
  // Takes over the descriptor of a regular file. blockSize is a parameter so that tests can
  // put block boundaries everywhere.
  FileSource(int fd, uint32_t blockSize = kDefaultBlock, size_t cacheBlocks = 64);
  ~FileSource();
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  uint64_t size() const { return size_; }
  int fd() const { return fd_; }

  // The bytes [pos, pos + n), cut at the end of the file.
  std::string read(uint64_t pos, size_t n);
  unsigned char at(uint64_t pos);  // pos < size()

  // Offset of the first byte c in [from, limit), or limit when there is none.
  uint64_t findForward(char c, uint64_t from, uint64_t limit);
  // Offset of the last byte c in [limit, before), or nothing (returned as UINT64_MAX).
  uint64_t findBackward(char c, uint64_t before, uint64_t limit);

  // First occurrence of the bytes at or after from; UINT64_MAX when there is none.
  uint64_t search(std::string_view needle, uint64_t from);
  // Last occurrence that starts before `before`; UINT64_MAX when there is none.
  uint64_t searchBack(std::string_view needle, uint64_t before);

 private:
  std::string_view block(uint64_t index);
  int fd_;
  uint64_t size_;
  uint32_t blockSize_;
  size_t cacheBlocks_;
  std::list<std::pair<uint64_t, std::string>> lru_;  // most recently used first
  std::unordered_map<uint64_t, std::list<std::pair<uint64_t, std::string>>::iterator> map_;
};

inline constexpr uint64_t kNone = UINT64_MAX;

}  // namespace browz
