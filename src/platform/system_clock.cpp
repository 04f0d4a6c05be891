// Tick arithmetic of the real clock; the local time through localtime_r.
#include "platform/system_clock.h"

#include <cmath>
#include <ctime>

namespace platform {

namespace {
// Turns steady-clock time since construction into tick numbers and back. ticksAfter corrects its
// estimate against tickStart, so ticks and untilNextTick agree on where a tick begins. Whole
// seconds and the date come from the system's time of day instead.
constexpr double kNanosPerTick = 1e9 / kTicksPerSecond;
}  // namespace

uint64_t ticksAfter(std::chrono::nanoseconds elapsed) {
  if (elapsed.count() <= 0) return 0;
  auto t = static_cast<uint64_t>(static_cast<double>(elapsed.count()) / kNanosPerTick);
  // The double division may land one off near a tick boundary; settle it with tickStart.
  while (t > 0 && tickStart(t) > elapsed) --t;
  while (tickStart(t + 1) <= elapsed) ++t;
  return t;
}

std::chrono::nanoseconds tickStart(uint64_t tick) {
  return std::chrono::nanoseconds(
      static_cast<int64_t>(std::ceil(static_cast<double>(tick) * kNanosPerTick)));
}

uint64_t SystemClock::ticks() {
  return ticksAfter(std::chrono::steady_clock::now() - start_);
}

std::chrono::nanoseconds SystemClock::untilNextTick() {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  // Always above zero, since ticksAfter stops only where the following tick starts later than
  // elapsed.
  return tickStart(ticksAfter(elapsed) + 1) - elapsed;
}

std::chrono::nanoseconds toNextSecond(std::chrono::system_clock::time_point now) {
  auto since = now.time_since_epoch();
  // Floor, unlike truncation, keeps this part non-negative before the epoch too. At 12.25 s it is
  // 250 ms, leaving 750 ms; exactly on a second, a full second is left.
  auto into = since - std::chrono::floor<std::chrono::seconds>(since);
  return std::chrono::seconds(1) - std::chrono::duration_cast<std::chrono::nanoseconds>(into);
}

std::chrono::nanoseconds SystemClock::untilNextSecond() {
  return toNextSecond(std::chrono::system_clock::now());
}

DateTime SystemClock::now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace platform
