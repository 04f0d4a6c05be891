// The real clock: PC ticks counted from a steady clock, and the local date and time.
#pragma once

#include <chrono>

#include "platform/platform.h"

namespace platform {

class SystemClock : public Clock {
 public:
  SystemClock() : start_(std::chrono::steady_clock::now()) {}
  uint64_t ticks() override;
  DateTime now() override;
  std::chrono::nanoseconds untilNextTick() override;
  std::chrono::nanoseconds untilNextSecond() override;

 private:
  std::chrono::steady_clock::time_point start_;
};

// The time from a point of the time of day to its next whole second.
std::chrono::nanoseconds toNextSecond(std::chrono::system_clock::time_point now);

// The tick count after the given time: floor(seconds x 18.2065...).
uint64_t ticksAfter(std::chrono::nanoseconds elapsed);
// The time from the start at which the given tick begins (rounded up to the nanosecond).
std::chrono::nanoseconds tickStart(uint64_t tick);

}  // namespace platform
