// Standard output when it is a regular file: pieces of the output are given their place in the
// order of the text and written there by the threads that made them, so that a large result
// is not handed through one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string_view>

#include "kit/common/job_pool.h"

namespace kit {

class PlacedOut {
 public:
  // Null when standard output is not a regular file whose space can be reserved (a pipe, a
  // terminal, a device, a file system without fallocate): then write through kit::Out.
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
  // Writes bytes into reserved space; any thread, many at once. A failed write throws
  // Failure("standard output", "write error: ...").
  void put(size_t at, std::string_view bytes);
  // The tool is failing: pieces waiting for their turn give up (a failure) instead of waiting
  // for pieces that will never come.
  void abandon();
  // Every reserved byte put: the file ends after the last one, standard output's offset is there.
  void finish();

 private:
  PlacedOut(int fd, size_t start, size_t oldSize);
  int fd_;
  size_t start_, oldSize_;  // file offsets: where the output starts, the file's size before
  size_t end_;              // the end of the reserved output
  size_t allocated_;        // the file's disk space reaches this far
  bool finished_ = false;
  int failed_ = 0;  // the error that ended a reserve: every later one fails too
  std::mutex m_;
  std::counting_semaphore<2> writers_{2};  // threads in a write at once
  Turns turns_;                            // of reserveInTurn
};

}  // namespace kit
