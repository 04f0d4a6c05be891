// Worker threads that take jobs in the order they are queued, each thread with a state of its
// own, for the tools that cut a text into blocks, work on them in parallel and write in order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kit {

// Job is any type with a `bool done`. makeWorker is called once on each thread and gives the
// function that thread runs on its jobs. An exception a job throws is rethrown by wait().
template <class Job>
class JobPool {
 public:
  using Work = std::function<void(Job&)>;
  JobPool(unsigned n, const std::function<Work()>& makeWorker) {
    for (unsigned i = 0; i < n; ++i)
      threads_.emplace_back([this, makeWorker] { loop(makeWorker()); });
  }
  ~JobPool() {
    {
      std::lock_guard<std::mutex> lk(m_);
      stop_ = true;
    }
    work_.notify_all();
    for (auto& t : threads_) t.join();
  }
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  void queue(Job* job) {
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

 private:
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
        work(*job);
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
  std::vector<std::thread> threads_;
};

// Running totals handed out in the order of the pieces of a text: piece `seq` waits until
// pieces 0 .. seq-1 have added theirs, so that workers finishing out of order still count (lines,
// bytes) in the order of the text. Pieces are numbered from 0 in the order they are queued.
class RunningTotal {
 public:
  // The total of the pieces before `seq`; `amount` is added for the pieces after it. After
  // abandon(), every waiting and later call throws std::runtime_error.
  uint64_t add(uint64_t seq, uint64_t amount) {
    std::unique_lock<std::mutex> lk(m_);
    turn_.wait(lk, [&] { return next_ == seq || abandoned_; });
    if (abandoned_) throw std::runtime_error("abandoned");
    uint64_t before = total_;
    total_ += amount, ++next_;
    lk.unlock();
    turn_.notify_all();
    return before;
  }
  // The tool is failing: pieces waiting for a turn that will never come give up.
  void abandon() {
    {
      std::lock_guard<std::mutex> lk(m_);
      abandoned_ = true;
    }
    turn_.notify_all();
  }
  uint64_t total() {
    std::lock_guard<std::mutex> lk(m_);
    return total_;
  }

 private:
  std::mutex m_;
  std::condition_variable turn_;
  uint64_t next_ = 0, total_ = 0;
  bool abandoned_ = false;
};

}  // namespace kit
