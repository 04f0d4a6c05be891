// FILTRA's conversion on every thread: the text cut into blocks at line ends, each block
// converted by a worker with a converter of its own, the results written in the order of the
// text; a line longer than a block goes through one converter in order.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "kit/common/given_pages.h"
#include "kit/common/job_pool.h"
#include "kit/common/mapped_input.h"
#include "kit/common/tool.h"
#include "kit/filtra/convert.h"

namespace filtra {
namespace {

// A block of the text on its way through a worker: read into its own buffer, or a stretch of a
// mapped file.
struct Job {
  std::unique_ptr<char[]> in;
  size_t cap = 0, len = 0;
  const char* text = nullptr;
  uint64_t seq = 0;       // its place among the pieces of the output
  std::string out;        // when the thread that reads hands it on
  kit::GivenPages given;  // the output, when it is handed to a pipe as pages
  bool final = false;
  bool done = false;
};

// The parts a worker converts a block given to a pipe in.
constexpr size_t kGivePart = size_t{256} << 10;

// Fills buf from fd up to want bytes; false at the end of the input.
bool readFull(int fd, char* buf, size_t want, size_t& got) {
  got = 0;
  while (got < want) {
    ssize_t n = ::read(fd, buf + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw kit::Failure("", "read error: " + kit::systemReason(errno));
    if (n == 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Where the whole lines of the n bytes at p end (0 when no line ends there).
size_t wholeLines(const char* p, size_t n) {
  const void* nl = n ? ::memrchr(p, '\n', n) : nullptr;
  return nl ? static_cast<size_t>(static_cast<const char*>(nl) - p) + 1 : 0;
}

// Converts a block given to a pipe a part at a time, cut at line ends, straight into the
// piece's pages: no buffer as large as a block is made anew in every run.
void convertIntoPages(Job& j, Converter& conv, std::string& own) {
  j.given.start(j.len);
  for (size_t at = 0;;) {
    size_t n = std::min(j.len - at, kGivePart);
    if (size_t whole = n < j.len - at ? wholeLines(j.text + at, n) : 0) n = whole;
    own.clear();
    conv.convert(std::string_view(j.text + at, n), j.final && at + n == j.len, own);
    j.given.append(own);
    if ((at += n) >= j.len) return;
  }
}

// The run of one conversion: blocks queued to the workers' pool and written out in order as
// they finish, at most a few in flight.
class ParallelRun {
 public:
  ParallelRun(const Table* table, bool ascii, bool wordstar, unsigned workers,
              const ParallelOut& to, size_t blockSize)
      : to_(to),
        placed_(to.placed),
        give_(!to.placed && to.give),
        blockSize_(std::max<size_t>(blockSize, 1)),
        // Given pieces are large and each holds pages of its own: one a worker and two more.
        inFlightMax_(static_cast<size_t>(workers) * (give_ ? 1 : 2) + 2),
        inOrder_(table, ascii, wordstar),
        pool_(workers, [=, this]() { return makeWorker(table, ascii, wordstar); }) {}

  void run(int fd, size_t mapFrom) {
    kit::MappedInput mapped(fd, mapFrom);
    try {
      if (mapped.mapped()) {
        mapped.adviseSequential();
        fromMapping(mapped);
      } else {
        fromReads(fd);
      }
    } catch (...) {
      // Workers waiting for the turn of a piece that will never come give up, and every worker
      // has ended before the mapping its blocks point into goes.
      if (placed_) placed_->abandon();
      pool_.stop();
      throw;
    }
  }

 private:
  // Output that leaves from the worker is made in the worker's own buffer, not the job's.
  kit::JobPool<Job>::Work makeWorker(const Table* table, bool ascii, bool wordstar) {
    auto conv = std::make_shared<Converter>(table, ascii, wordstar);
    auto own = std::make_shared<std::string>();
    return [conv, own, this](Job& j) {
      if (give_) return convertIntoPages(j, *conv, *own);
      std::string& out = placed_ ? *own : j.out;
      out.clear();
      conv->convert(std::string_view(j.text, j.len), j.final, out);
      if (placed_) placed_->put(placed_->reserveInTurn(j.seq, out.size()), out);
    };
  }

  // Output made in order by this thread.
  void emit(std::string_view piece) {
    if (placed_)
      placed_->put(placed_->reserveInTurn(seq_++, piece.size()), piece);
    else
      to_.sink(piece);
  }

  // Writes the finished jobs at the front; with `all`, waits for every one.
  void writeOut(bool all, kit::MappedInput* mapped = nullptr) {
    while (!inFlight_.empty()) {
      Job* j = inFlight_.front();
      if (!all && inFlight_.size() < inFlightMax_ && !pool_.isDone(j)) return;
      pool_.wait(j);
      if (give_)
        kit::Out::get().give(j->given);
      else if (!placed_)
        to_.sink(j->out);
      if (mapped) mapped->release(static_cast<size_t>(j->text - mapped->text()) + j->len);
      inFlight_.pop_front();
      spare_.push_back(j);
    }
  }

  Job* takeJob(size_t need) {
    Job* j;
    if (spare_.empty()) {
      jobs_.push_back(std::make_unique<Job>());
      j = jobs_.back().get();
    } else {
      j = spare_.back();
      spare_.pop_back();
    }
    if (need && j->cap < need) j->in.reset(new char[need]), j->cap = need;
    j->len = 0;
    return j;
  }

  void queue(Job* j, kit::MappedInput* mapped = nullptr) {
    j->seq = seq_++;
    pool_.queue(j);
    inFlight_.push_back(j);
    writeOut(false, mapped);
  }

  // Text of a line longer than a block: what is before it is written, then it goes through the
  // one converter in order.
  void inOrder(std::string_view text, std::string_view rest, bool final,
               kit::MappedInput* mapped = nullptr) {
    writeOut(true, mapped);
    out_.clear();
    inOrder_.convert(text, final, out_);
    if (!rest.empty()) inOrder_.convert(rest, false, out_);
    emit(out_);
  }

  void fromMapping(kit::MappedInput& mapped) {
    const char* text = mapped.text();
    size_t pos = 0, size = mapped.size();
    while (pos < size) {
      size_t end = std::min(size, pos + blockSize_);
      bool more = end < size;
      size_t cut = more ? wholeLines(text + pos, end - pos) : end - pos;
      if (midLine_ || cut == 0) {
        size_t n = cut ? cut : end - pos;
        inOrder(std::string_view(text + pos, n), {}, !more, &mapped);
        midLine_ = cut == 0;
        pos += n;
        mapped.release(pos);
        continue;
      }
      Job* j = takeJob(0);
      j->text = text + pos;
      j->len = cut;
      j->final = !more;
      pos += cut;
      queue(j, &mapped);
    }
    writeOut(true, &mapped);
  }

  void fromReads(int fd) {
    std::string tail;  // the line the last block did not end
    for (bool more = true; more;) {
      Job* j = takeJob(tail.size() + blockSize_);
      std::memcpy(j->in.get(), tail.data(), tail.size());
      size_t got = 0;
      more = readFull(fd, j->in.get() + tail.size(), blockSize_, got);
      j->len = tail.size() + got;
      const char* text = j->text = j->in.get();
      size_t cut = more ? wholeLines(text, j->len) : j->len;
      tail.assign(text + cut, j->len - cut);
      j->len = cut;
      if (midLine_ || cut == 0) {
        inOrder(std::string_view(text, cut), cut == 0 ? std::string_view(tail) : "", !more);
        if (cut == 0) tail.clear();
        midLine_ = cut == 0;
        spare_.push_back(j);
        continue;
      }
      j->final = !more;
      queue(j);
    }
    writeOut(true);
  }

  const ParallelOut& to_;
  kit::PlacedOut* const placed_;
  const bool give_;
  const size_t blockSize_, inFlightMax_;
  std::vector<std::unique_ptr<Job>> jobs_;  // every job made; free ones are reused
  std::vector<Job*> spare_;
  std::deque<Job*> inFlight_;  // in the order of the text
  Converter inOrder_;          // for the stretches without a line end
  bool midLine_ = false;       // inOrder_ holds the start of the current line
  std::string out_;
  uint64_t seq_ = 0;
  kit::JobPool<Job> pool_;  // last: its threads end before the rest goes
};

}  // namespace

void convertInParallel(int fd, const Table* table, bool ascii, bool wordstar, unsigned workers,
                       const ParallelOut& to, size_t blockSize, size_t mapFrom) {
  ParallelRun(table, ascii, wordstar, workers, to, blockSize).run(fd, mapFrom);
}

}  // namespace filtra
