// Worker threads that take jobs in the order they are queued, each thread with a state of its
// own, for the tools that cut a text into blocks, work on them in parallel and write in order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "kit/common/parallel.h"

namespace kit {

// Job is any type with a `bool done`. makeWorker is called once on each thread and gives the
// function that thread runs on its jobs. An exception a job throws is rethrown by wait(). When
// no thread can start (a memory limit), the jobs are done on the calling thread as they are queued.
// Once a job has failed, the jobs still queued are dropped (done, not run).
template <class Job>
class JobPool {
 public:
  using Work = std::function<void(Job&)>;
  JobPool(unsigned n, const std::function<Work()>& makeWorker)
      : threads_(n, [this, makeWorker](size_t) { loop(makeWorker()); }) {
    if (threads_.count() == 0) inline_ = makeWorker();
  }
  ~JobPool() { stop(); }
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  void queue(Job* job) {
    if (inline_) return runInline(*job);
    {
      std::lock_guard<std::mutex> lk(m_);
      job->done = false;
      queue_.push_back(job);
    }
    work_.notify_one();
  }
  void wait(Job* job) {
    std::unique_lock<std::mutex> lk(m_);
    done_.wait(lk, [&] { return job->done; });
    if (error_) std::rethrow_exception(error_);
  }
  bool isDone(Job* job) {
    std::lock_guard<std::mutex> lk(m_);
    return job->done;
  }
  // Ends the work: the jobs still queued are dropped, the running ones are waited for and the
  // threads end. A tool that fails calls it before anything its jobs read (a mapping) goes.
  void stop() {
    {
      std::lock_guard<std::mutex> lk(m_);
      stop_ = true;
      for (Job* job : queue_) job->done = true;
      queue_.clear();
    }
    work_.notify_all();
    done_.notify_all();
    threads_.join();
  }

 private:
  void runInline(Job& job) {
    job.done = false;
    try {
      if (!error_) inline_(job);
    } catch (...) {
      if (!error_) error_ = std::current_exception();
    }
    job.done = true;
  }
  bool failed() {
    std::lock_guard<std::mutex> lk(m_);
    return error_ != nullptr;
  }
  void loop(const Work& work) {
    for (;;) {
      Job* job;
      {
        std::unique_lock<std::mutex> lk(m_);
        work_.wait(lk, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        job = queue_.front();
        queue_.pop_front();
      }
      try {
        if (!failed()) work(*job);
      } catch (...) {
        std::lock_guard<std::mutex> lk(m_);
        if (!error_) error_ = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lk(m_);
        job->done = true;
      }
      done_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable work_, done_;
  std::deque<Job*> queue_;
  bool stop_ = false;
  std::exception_ptr error_;
  Work inline_;      // the calling thread's worker, when no thread started
  Workers threads_;  // last: started once the rest is there, joined before it goes
};

// Turns taken in the order of the pieces of a text, numbered from 0 in the order they are
// queued: piece `seq` waits until pieces 0 .. seq-1 have had theirs, and only the thread
// waiting for the next turn is woken when one ends.
class Turns {
 public:
  // Waits for the turn of `seq`. After abandon(), every waiting and later call throws
  // std::runtime_error.
  void wait(uint64_t seq) {
    std::unique_lock<std::mutex> lk(m_);
    if (next_ != seq && !abandoned_) {
      std::condition_variable cv;
      waiting_[seq] = &cv;
      cv.wait(lk, [&] { return next_ == seq || abandoned_; });
      waiting_.erase(seq);
    }
    if (abandoned_) throw std::runtime_error("abandoned");
  }
  // Ends the turn of the piece that has it.
  void pass() {
    std::lock_guard<std::mutex> lk(m_);
    auto it = waiting_.find(++next_);
    if (it != waiting_.end()) it->second->notify_one();
  }
  // The tool is failing: pieces waiting for a turn that will never come give up.
  void abandon() {
    std::lock_guard<std::mutex> lk(m_);
    abandoned_ = true;
    for (auto& [seq, cv] : waiting_) cv->notify_one();
  }

 private:
  std::mutex m_;
  std::map<uint64_t, std::condition_variable*> waiting_;
  uint64_t next_ = 0;
  bool abandoned_ = false;
};

// Running totals handed out in the order of the pieces of a text, so that workers finishing
// out of order still count (lines, bytes) in the order of the text.
class RunningTotal {
 public:
  // The total of the pieces before `seq`; `amount` is added for the pieces after it.
  uint64_t add(uint64_t seq, uint64_t amount) {
    turns_.wait(seq);
    uint64_t before = total_.fetch_add(amount);
    turns_.pass();
    return before;
  }
  void abandon() { turns_.abandon(); }
  uint64_t total() const { return total_.load(); }

 private:
  Turns turns_;
  std::atomic<uint64_t> total_{0};
};

}  // namespace kit
