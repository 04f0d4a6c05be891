// Writing the corpus index: the sections into the output with their hashes, and the temporary
// files that hold what is written later (the runs of positions, the line table).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/common/varint.h"

namespace korpix::kix {

// The section hash of index.h, taken as the bytes come; the hashes of the pieces of a section
// (a word's positions, a block of the text order) are its low 32 bits.
class Hasher {
 public:
  void add(std::string_view s);
  uint64_t done();
  void piece(std::string_view p);  // a whole piece, or the last one

 private:
  std::string buf_;
  uint64_t h_ = 0x6A09E667F3BCC909ull;
};

using kit::getVarint;
using kit::putVarint;

// The code of the text order and the positions, where most numbers are small: one byte below
// 192, two bytes below 192 + 63 * 256, else the byte 255 and a varint. (Seven bits a byte would
// leave the King James text's index at 0.63 of its size; this code, at 0.59.)
inline constexpr uint64_t kOneByte = 192, kTwoBytes = kOneByte + 63 * 256;
inline void putCode(std::string& s, uint64_t v) {
  if (v < kOneByte) {
    s += static_cast<char>(v);
  } else if (v < kTwoBytes) {
    v -= kOneByte;
    s += static_cast<char>(kOneByte + (v >> 8));
    s += static_cast<char>(v & 0xFF);
  } else {
    s += static_cast<char>(0xFF);
    putVarint(s, v - kTwoBytes);
  }
}
// Reads a code at p, not past end; false when it does not end before end.
inline bool getCode(const char*& p, const char* end, uint64_t& v) {
  if (p >= end) return false;
  auto b = static_cast<uint8_t>(*p++);
  if (b < kOneByte) return v = b, true;
  if (b < 0xFF) {
    if (p >= end) return false;
    v = kOneByte + (uint64_t{b - kOneByte} << 8 | static_cast<uint8_t>(*p++));
    return true;
  }
  v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (p >= end) return false;
    auto c = static_cast<uint8_t>(*p++);
    v |= uint64_t{c & 0x7Fu} << shift;
    if (c < 0x80) return v += kTwoBytes, true;
  }
  return false;
}

template <class T>
std::string_view bytesOf(const std::vector<T>& v) {
  return {reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T)};
}

// The index file being written, a section at a time, then its table of sections and trailer.
class Writer {
 public:
  // Starts the index with its preamble and the corpus section.
  Writer(int fd, std::string_view corpus);
  void begin(uint32_t section);
  void put(std::string_view s);
  template <class T>
  void putArray(const std::vector<T>& v) {
    put(bytesOf(v));
  }
  void end();
  // Ends the index: the table of page hashes, the table of sections, the trailer.
  void finish(uint64_t rules);
  uint64_t offset() const { return offset_; }
  uint64_t sectionOffset() const { return offset_ - start_; }

 private:
  void flush();
  void hashPages(std::string_view s);
  int fd_;
  std::string buf_;
  std::string page_;  // the bytes of the page not yet whole
  std::vector<uint32_t> pageHashes_;
  bool paged_ = true;
  uint64_t offset_ = 0, start_ = 0;
  uint32_t current_ = 0;
  Hasher hash_;
  std::string toc_;
  uint64_t sections_ = 0;
};

// A temporary file (removed as soon as it is made), written at its end and read back.
class Spill {
 public:
  Spill();
  ~Spill();
  Spill(const Spill&) = delete;
  Spill& operator=(const Spill&) = delete;
  void put(std::string_view s);
  uint64_t size() const { return size_ + buf_.size(); }
  void flush();
  void read(uint64_t at, char* dst, size_t n) const;
  void copyTo(Writer& w, uint64_t at, uint64_t n) const;

 private:
  int fd_ = -1;
  std::string buf_;
  uint64_t size_ = 0;
};

// Reads a stretch of a spill in order, a buffer at a time.
class SpillReader {
 public:
  SpillReader(const Spill& s, uint64_t at, uint64_t n) : s_(s), at_(at), left_(n) {}
  template <class T>
  T get() {
    T v;
    take(reinterpret_cast<char*>(&v), sizeof v);
    return v;
  }
  uint64_t varint() {
    if (len_ - pos_ >= 10) {
      const char* p = buf_.get() + pos_;
      uint64_t v = kit::getVarint(p);
      pos_ = static_cast<size_t>(p - buf_.get());
      return v;
    }
    return slowVarint();
  }
  uint64_t code() {
    if (len_ - pos_ >= 11) {
      const char* p = buf_.get() + pos_;
      uint64_t v = 0;
      getCode(p, buf_.get() + len_, v);
      pos_ = static_cast<size_t>(p - buf_.get());
      return v;
    }
    return slowCode();
  }
  void copyTo(Writer& w, uint64_t n, Hasher* h = nullptr);
  void take(char* dst, size_t n);

 private:
  void fill();
  uint64_t slowVarint();
  uint64_t slowCode();
  const Spill& s_;
  uint64_t at_, left_;
  std::unique_ptr<char[]> buf_;  // as large as the stretch, up to 64 KiB
  size_t cap_ = 0, pos_ = 0, len_ = 0;
};

}  // namespace korpix::kix
