// ORDNA's streaming: batches of whole lines read up to the memory allowed; a text that fits is
// sorted and written at once, a larger one goes to sorted runs in unlinked temporary files that
// are merged (64 at a time) into the output.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <queue>

#include "kit/ordna/ordna.h"

namespace ordna {
namespace {

constexpr size_t kFanIn = 64;
constexpr size_t kLineCost = sizeof(Line);  // the line table's share of a batch's memory

void readFully(int fd, char* dst, size_t room, size_t& got, bool& eof) {
  got = 0;
  while (got < room) {
    ssize_t n = ::read(fd, dst + got, room - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw kit::Failure("standard input", "read error: " + kit::systemReason(errno));
    if (n == 0) {
      eof = true;
      return;
    }
    got += static_cast<size_t>(n);
  }
}

// Gathered output, handed on in large pieces.
class Writer {
 public:
  explicit Writer(const kit::Sink& sink) : sink_(sink) { buf_.reserve(kSize); }
  ~Writer() = default;
  void line(const char* p, size_t len) {
    if (buf_.size() + len + 1 > kSize) flush();
    if (len + 1 > kSize) {
      sink_(std::string_view(p, len)), sink_("\n");
      return;
    }
    buf_.append(p, len);
    buf_ += '\n';
  }
  void flush() {
    if (!buf_.empty()) sink_(buf_);
    buf_.clear();
  }

 private:
  static constexpr size_t kSize = 1 << 18;
  const kit::Sink& sink_;
  std::string buf_;
};

// A run on disk: an unlinked temporary file, written once and read back line by line.
class Run {
 public:
  explicit Run(const std::string& dir) {
    std::string path = dir + "/ordna-XXXXXX";
    fd_ = ::mkstemp(path.data());
    if (fd_ < 0)
      throw kit::Failure(dir, "cannot make a temporary file: " + kit::systemReason(errno));
    ::unlink(path.c_str());
  }
  ~Run() { ::close(fd_); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  kit::Sink sink() {
    return [this](std::string_view s) {
      for (size_t done = 0; done < s.size();) {
        ssize_t n = ::write(fd_, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw kit::Failure("temporary file", "write error: " + kit::systemReason(errno));
        done += static_cast<size_t>(n);
      }
    };
  }
  void rewind(size_t bufSize) {
    ::lseek(fd_, 0, SEEK_SET);
    buf_.reset(new char[bufSize]);
    cap_ = bufSize, start_ = end_ = 0, eof_ = false;
  }
  // The next line without its "\n"; false at the end of the run.
  bool next(std::string_view& line) {
    for (;;) {
      auto* nl = static_cast<char*>(std::memchr(buf_.get() + start_, '\n', end_ - start_));
      if (nl) {
        line = std::string_view(buf_.get() + start_, static_cast<size_t>(nl - buf_.get()) - start_);
        start_ = static_cast<size_t>(nl - buf_.get()) + 1;
        return true;
      }
      if (eof_) return false;
      refill();
    }
  }

 private:
  void refill() {
    std::memmove(buf_.get(), buf_.get() + start_, end_ - start_);
    end_ -= start_, start_ = 0;
    if (end_ == cap_) {  // a line longer than the buffer
      std::unique_ptr<char[]> bigger(new char[cap_ * 2]);
      std::memcpy(bigger.get(), buf_.get(), end_);
      buf_ = std::move(bigger), cap_ *= 2;
    }
    size_t got;
    readFully(fd_, buf_.get() + end_, cap_ - end_, got, eof_);
    end_ += got;
  }
  int fd_;
  std::unique_ptr<char[]> buf_;
  size_t cap_ = 0, start_ = 0, end_ = 0;
  bool eof_ = false;
};

void writeSorted(std::string_view text, const Options& opt, const kit::Sink& sink) {
  std::vector<Line> lines = splitLines(text);
  sortLines(lines, opt.reverse, opt.workers);
  Writer w(sink);
  for (const Line& l : lines) w.line(l.p, l.len);
  w.flush();
}

// Merges runs into sink; ties go to the earlier run, so the merge is stable.
void mergeRuns(std::vector<std::unique_ptr<Run>>& runs, const Options& opt, const kit::Sink& sink) {
  size_t bufSize =
      std::max<size_t>(4096, std::min<size_t>(1 << 18, opt.memory / (runs.size() + 1)));
  struct Head {
    std::string_view line;
    size_t run;
  };
  auto after = [&opt](const Head& a, const Head& b) {  // true when a comes out after b
    int c = a.line.compare(b.line);
    if (c == 0) return a.run > b.run;
    return opt.reverse ? c < 0 : c > 0;
  };
  std::priority_queue<Head, std::vector<Head>, decltype(after)> heap(after);
  for (size_t i = 0; i < runs.size(); ++i) {
    runs[i]->rewind(bufSize);
    std::string_view l;
    if (runs[i]->next(l)) heap.push({l, i});
  }
  Writer w(sink);
  while (!heap.empty()) {
    Head h = heap.top();
    heap.pop();
    w.line(h.line.data(), h.line.size());
    std::string_view l;
    if (runs[h.run]->next(l)) heap.push({l, h.run});
  }
  w.flush();
}

// Reads the next batch: whole lines up to the memory allowed, the start of a cut line carried
// over in `carry`. Returns false when the input is over and nothing is left.
bool readBatch(int fd, const Options& opt, std::string& batch, std::string& carry, bool& eof) {
  batch.swap(carry);
  carry.clear();
  size_t lines = static_cast<size_t>(std::count(batch.begin(), batch.end(), '\n'));
  while (!eof) {
    if (batch.size() + lines * kLineCost >= opt.memory && lines > 0) break;
    size_t room = std::max<size_t>(1 << 16, std::min<size_t>(opt.memory / 4, 64 << 20));
    size_t old = batch.size(), got;
    batch.resize(old + room);
    readFully(fd, batch.data() + old, room, got, eof);
    batch.resize(old + got);
    lines += static_cast<size_t>(
        std::count(batch.begin() + static_cast<ptrdiff_t>(old), batch.end(), '\n'));
  }
  if (batch.empty()) return false;
  if (batch.back() != '\n') {
    size_t cut = batch.rfind('\n');
    if (eof || cut == std::string::npos) {
      batch += '\n';  // the last line of the text, or one line larger than the memory allowed
    } else {
      carry.assign(batch, cut + 1);
      batch.resize(cut + 1);
    }
  }
  return true;
}

void reserveForFile(int fd, const Options& opt, std::string& batch) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    batch.reserve(std::min<size_t>(static_cast<size_t>(st.st_size) + 1, opt.memory));
}

}  // namespace

size_t sortStream(int fd, const Options& opt, const kit::Sink& out) {
  std::string batch, carry;
  reserveForFile(fd, opt, batch);
  bool eof = false;
  std::vector<std::unique_ptr<Run>> runs;
  size_t written = 0;
  while (readBatch(fd, opt, batch, carry, eof)) {
    if (eof && carry.empty() && runs.empty()) {
      writeSorted(batch, opt, out);
      return 0;
    }
    runs.push_back(std::make_unique<Run>(opt.tempDir));
    writeSorted(batch, opt, runs.back()->sink());
    ++written;
    if (runs.size() == kFanIn) {  // fold the runs so far into one, keeping the files open few
      auto merged = std::make_unique<Run>(opt.tempDir);
      mergeRuns(runs, opt, merged->sink());
      runs.clear();
      runs.push_back(std::move(merged));
    }
  }
  if (!runs.empty()) mergeRuns(runs, opt, out);
  return written;
}

}  // namespace ordna
