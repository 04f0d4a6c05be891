// Standard output when it is a regular file: pieces of the output are given their place in the
// order of the text and copied in by any number of threads at once, through a mapping of the
// file, so that writing a large result is not the work of one thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

namespace kit {

class PlacedOut {
 public:
  // Null when standard output is not a regular file this can map (a pipe, a terminal, a device,
  // a file system without fallocate, a file it may not read): then write through kit::Out.
  // Flushes kit::Out first; the output starts where standard output stands (the end for >>).
  static std::unique_ptr<PlacedOut> open();
  ~PlacedOut();  // without finish() (a failure): the file is cut back to where the output started
  PlacedOut(const PlacedOut&) = delete;
  PlacedOut& operator=(const PlacedOut&) = delete;

  // The place of the next n bytes (any thread; places follow the order of the calls). Reserves
  // the disk space first: a full disk throws Failure("standard output", "write error: ...").
  size_t reserve(size_t n);
  // The place of piece number `seq` of n bytes: waits until pieces 0 .. seq-1 have theirs, so
  // workers that finish out of order still place their pieces in the order of the text. After
  // a reserve failed, every waiting and later call throws that failure.
  size_t reserveInTurn(uint64_t seq, size_t n);
  // Copies bytes into reserved space; any thread, many at once. The mapping of a stretch is
  // dropped as soon as every byte of it has been put, so the memory a tool shows stays small.
  void put(size_t at, std::string_view bytes);
  // The tool is failing: pieces waiting for their turn give up (a failure) instead of waiting
  // for pieces that will never come.
  void abandon();
  // Every reserved byte put: the file ends after the last one, standard output's offset is there.
  void finish();

  // The stretch of the file mapped at a time.
  static constexpr size_t kSegment = size_t(16) << 20;

 private:
  PlacedOut(int fd, size_t start, size_t oldSize);
  struct Segment {
    char* map = nullptr;
    size_t put = 0;  // bytes of the output put into it so far
  };
  char* segmentFor(size_t index);     // with m_ held
  size_t expectedIn(size_t index);    // output bytes the segment holds once all is put; m_ held
  void dropIfComplete(size_t index);  // m_ held
  int fd_;
  size_t start_, oldSize_;  // file offsets: where the output starts, the file's size before
  size_t end_;              // the end of the reserved output
  size_t allocated_;        // the file's disk space reaches this far
  uint64_t turn_ = 0;       // the next piece number reserveInTurn places
  bool finished_ = false;
  int failed_ = 0;  // the error that ended a reserve: every later one fails too
  std::mutex m_;
  std::condition_variable turnCv_;
  std::map<size_t, Segment> segments_;
};

}  // namespace kit
