// Turns in the order of the pieces: totals come out in piece order whatever order the threads
// ask in, and abandoning ends the waits for a turn that will never come. The pool of workers
// stops at a failure: queued jobs are dropped, running ones waited for.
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

struct Job {
  int n = 0;
  bool done = false;
};

// A failed job ends the work: the jobs queued after it are not run, and waiting for any of
// them gives the failure. stop() drops what is queued and returns once the running job ended.
TEST(JobPool, AFailureOrAStopDropsTheQueuedJobsAndWaitsForTheRunningOne) {
  for (bool failing : {true, false}) {
    std::atomic<bool> release{false};
    std::atomic<int> ran{0}, finished{0};
    {
      kit::JobPool<Job> pool(1, [&]() -> kit::JobPool<Job>::Work {
        return [&](Job& j) {
          ++ran;
          while (j.n == 0 && !release) std::this_thread::yield();
          ++finished;
          if (j.n == 0 && failing) throw std::runtime_error("write error");
        };
      });
      std::vector<Job> jobs(5);
      for (size_t i = 0; i < jobs.size(); ++i)
        jobs[i].n = static_cast<int>(i), pool.queue(&jobs[i]);
      while (ran == 0) std::this_thread::yield();
      if (failing) {
        release = true;
        EXPECT_THROW(pool.wait(&jobs[4]), std::runtime_error);
      } else {
        std::thread releaser([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          release = true;
        });
        pool.stop();
        EXPECT_EQ(finished, 1) << "stop() returned before the running job ended";
        releaser.join();
      }
      EXPECT_EQ(ran, 1) << (failing ? "after a failure" : "after stop()");
      EXPECT_TRUE(jobs[4].done);
    }
  }
}

}  // namespace
