// Tick arithmetic of the real clock: 18.2065 ticks a second, counted from the start.
#include "platform/system_clock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(SystemClock, CountsWholeTicksSinceTheStart) {
  struct {
    nanoseconds elapsed;
    uint64_t ticks;
  } cases[] = {
      {nanoseconds(0), 0},    {milliseconds(54), 0},     {milliseconds(55), 1},
      {milliseconds(500), 9}, {seconds(1), 18},          {seconds(2), 36},
      {seconds(3600), 65543}, {seconds(86400), 1573040}, {nanoseconds(-5), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ticksAfter(c.elapsed), c.ticks) << c.elapsed.count();
}

// An idle menu sleeps to the next second of the time of day, so its clock turns on time.
TEST(SystemClock, TimeToTheNextSecondOfTheDay) {
  using std::chrono::system_clock;
  system_clock::time_point base{seconds(1766577600)};  // a whole second
  struct {
    nanoseconds into, left;
  } cases[] = {{nanoseconds(0), seconds(1)},
               {milliseconds(250), milliseconds(750)},
               {nanoseconds(999999999), nanoseconds(1)},
               {seconds(59) + milliseconds(1), milliseconds(999)}};
  for (const auto& c : cases)
    EXPECT_EQ(toNextSecond(base + std::chrono::duration_cast<system_clock::duration>(c.into)),
              c.left)
        << c.into.count();
}

TEST(SystemClock, TickStartsAgreeWithTheCount) {
  for (uint64_t t : {1ull, 2ull, 17ull, 18ull, 1000ull, 1573040ull}) {
    EXPECT_EQ(ticksAfter(tickStart(t)), t);
    EXPECT_EQ(ticksAfter(tickStart(t) - nanoseconds(1)), t - 1);
  }
}

TEST(SystemClock, WaitsNoLongerThanOneTickForTheNext) {
  SystemClock clock;
  auto wait = clock.untilNextTick();
  EXPECT_GT(wait.count(), 0);
  EXPECT_LE(wait, tickStart(1));
  DateTime now = clock.now();
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
}

}  // namespace
}  // namespace platform
