// Turns in the order of the pieces: totals come out in piece order whatever order the threads
// ask in, and abandoning ends the waits for a turn that will never come.
#include "kit/common/job_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(RunningTotal, PiecesAskingOutOfOrderGetTheTotalsOfThePiecesBefore) {
  kit::RunningTotal total;
  std::vector<uint64_t> before(50);
  std::vector<std::thread> threads;
  for (uint64_t i = 50; i-- > 0;) threads.emplace_back([&, i] { before[i] = total.add(i, i + 1); });
  for (auto& t : threads) t.join();
  for (uint64_t i = 0; i < 50; ++i) EXPECT_EQ(before[i], i * (i + 1) / 2) << i;
  EXPECT_EQ(total.total(), 50u * 51u / 2);
}

TEST(RunningTotal, AbandoningEndsTheWaitsForATurnThatNeverComes) {
  kit::RunningTotal total;
  std::vector<std::thread> threads;
  std::atomic<int> gaveUp{0};
  for (uint64_t i = 1; i <= 3; ++i)  // piece 0 never comes
    threads.emplace_back([&, i] {
      try {
        total.add(i, 1);
      } catch (const std::runtime_error&) {
        ++gaveUp;
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  total.abandon();
  for (auto& t : threads) t.join();
  EXPECT_EQ(gaveUp, 3);
  EXPECT_THROW(total.add(0, 1), std::runtime_error);
}

}  // namespace
