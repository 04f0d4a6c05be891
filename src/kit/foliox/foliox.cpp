// FOLIOX's core: tab expansion and wrapping to the page width, the number or margin before
// each row, and the page header and form feed of the page layout.
#include "kit/foliox/foliox.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "kit/common/chunks.h"
#include "kit/common/job_pool.h"
#include "kit/common/lines.h"
#include "kit/common/mapped_input.h"
#include "kit/common/text.h"

namespace foliox {

const kit::ToolInfo kInfo = {
    "foliox", "formats a text for printing",
    "Usage: FOLIOX [/N] [/M] [/P] file\n"
    "\n"
    "Writes the file formatted for printing on standard output (FOLIOX /P FILE >PRN:\n"
    "prints it). Tabs are expanded and lines longer than the page are wrapped.\n"
    "  /N   number the lines\n"
    "  /M   a left margin of 8 blanks\n"
    "  /P   pages of 66 lines: a header with the file name and the page number,\n"
    "       a form feed between pages\n"};

namespace {

bool printableAscii(std::string_view s) {
  constexpr uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
  size_t i = 0;
  for (uint64_t x; i + 8 <= s.size(); i += 8) {  // eight bytes at a time
    std::memcpy(&x, s.data() + i, 8);
    if ((x | (x + kOnes)) & kHigh) return false;        // a byte of 0x7F or more
    if ((x - 0x20 * kOnes) & ~x & kHigh) return false;  // a byte below 0x20
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) < 0x20 || static_cast<unsigned char>(s[i]) >= 0x7F)
      return false;
  return true;
}

// The number right-justified in kNumberWidth columns and two blanks after it.
void appendNumber(std::string& out, uint64_t v) {
  char digits[24];
  size_t d = 0;
  do digits[d++] = static_cast<char>('0' + v % 10), v /= 10;
  while (v);
  if (d < kNumberWidth) out.append(kNumberWidth - d, ' ');
  while (d) out += digits[--d];
  out += "  ";
}

// Control characters and combining marks take no column: a row of nothing else ends after this
// many bytes, so that a long run of them is not held whole.
constexpr size_t kRowBytes = kit::kBlockSize;

size_t columnsOf(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return 1;
  int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
  return w > 0 ? static_cast<size_t>(w) : 0;
}

}  // namespace

std::string pageHeader(const std::string& title, uint64_t page) {
  std::string right = "Page " + std::to_string(page);
  std::string h = kit::fitFromEnd(title, kPageWidth - 1 - right.size());
  size_t used = kit::displayWidth(h);
  h.append(used + 1 + right.size() < kPageWidth ? kPageWidth - used - right.size() : 1, ' ');
  return h + right;
}

Formatter::Formatter(const Layout& layout, const kit::Sink& sink)
    : layout_(layout),
      sink_(sink),
      width_(kPageWidth - (layout.number ? kNumberWidth + 2 : 0) -
             (layout.margin ? kMarginWidth : 0)) {}

void Formatter::line(std::string_view text) {
  ++lineNo_;
  if (!layout_.pages || text.find('\f') == std::string_view::npos) return segment(text, true);
  bool first = true;
  while (true) {
    size_t ff = text.find('\f');
    std::string_view part = text.substr(0, ff);
    if (!part.empty()) segment(part, first), first = false;
    if (ff == std::string_view::npos) break;
    breakPending_ = true;
    text.remove_prefix(ff + 1);
  }
}

void Formatter::segment(std::string_view text, bool numbered) {
  if (printableAscii(text)) return plainRows(text, numbered);
  expanded_.clear();
  col_ = 0;
  numbered_ = numbered;
  more(text);
  row(expanded_, numbered_);
}

// Adds text to the row being made, writing each row that fills up; the last stays open.
void Formatter::more(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    char32_t cp = kit::decodeChar(p, end);
    size_t w = cp == '\t' ? 8 - col_ % 8 : columnsOf(cp);
    if (expanded_.size() >= kRowBytes) {  // a run that takes no columns: written as it is
      row(expanded_, numbered_);
      numbered_ = false;
      expanded_.clear();
      col_ = 0;
    }
    if (col_ + w > width_ && col_ > 0) {
      // Wrap at the last blank of the row when there is one, else where the row is full.
      std::string rest;
      size_t blank = expanded_.rfind(' ');
      if (cp != ' ' && cp != '\t' && blank != std::string::npos && blank > 0) {
        rest = expanded_.substr(blank + 1);
        expanded_.resize(blank);
      }
      row(expanded_, numbered_);
      numbered_ = false;
      expanded_ = rest;
      col_ = kit::displayWidth(rest);
      if (cp == ' ' || cp == '\t') continue;  // the blank where the row breaks
    }
    if (cp == '\t')
      expanded_.append(w, ' ');
    else
      kit::appendUtf8(expanded_, cp);
    col_ += w;
  }
}

void Formatter::part(std::string_view text, bool ends) {
  if (!midLine_ && ends) return line(text);  // the whole line at once
  if (!midLine_) {
    ++lineNo_;
    numbered_ = true, open_ = false, sawFormFeed_ = false;
    expanded_.clear();
    col_ = 0;
  }
  midLine_ = !ends;
  while (true) {
    size_t ff = layout_.pages ? text.find('\f') : std::string_view::npos;
    std::string_view piece = text.substr(0, ff);
    if (!piece.empty()) more(piece), open_ = true;
    if (ff == std::string_view::npos) break;
    if (open_) row(expanded_, numbered_), numbered_ = false, open_ = false;
    expanded_.clear();
    col_ = 0;
    sawFormFeed_ = breakPending_ = true;
    text.remove_prefix(ff + 1);
  }
  if (ends && (open_ || !sawFormFeed_)) row(expanded_, numbered_);
}

// Rows of printable ASCII text: one byte a column, so the cuts are found by position.
void Formatter::plainRows(std::string_view text, bool numbered) {
  while (text.size() > width_) {
    size_t blank = text.rfind(' ', width_);
    if (blank == std::string_view::npos || blank == 0) {
      row(text.substr(0, width_), numbered);
      text.remove_prefix(width_);
    } else {
      row(text.substr(0, blank), numbered);
      text.remove_prefix(blank + 1);
    }
    numbered = false;
  }
  row(text, numbered);
}

void Formatter::row(std::string_view body, bool numbered) {
  if (layout_.pages && (page_ == 0 || rows_ == kBodyLines || breakPending_)) {
    if (page_ > 0) out_ += '\f';
    header();
  }
  if (layout_.margin) out_.append(kMarginWidth, ' ');
  if (layout_.number) {
    if (numbered) {
      appendNumber(out_, lineNo_);
    } else {
      out_.append(kNumberWidth + 2, ' ');
    }
  }
  out_ += body;
  out_ += '\n';
  ++rows_;
  if (out_.size() >= (1 << 16)) sink_(out_), out_.clear();
}

void Formatter::header() {
  out_ += pageHeader(layout_.title, ++page_);
  out_ += "\n\n";
  rows_ = 0;
  breakPending_ = false;
}

void Formatter::finish() {
  if (!out_.empty()) sink_(out_), out_.clear();
}

namespace {

// A block of whole lines on its way through a worker.
struct Job {
  std::unique_ptr<char[]> in;  // the block read, when the file cannot be mapped
  size_t cap = 0;
  const char* text = nullptr;
  size_t len = 0;
  uint64_t pos = 0, seq = 0, firstLine = 0;  // where the block starts, its place, lines before it
  std::string out;
  size_t longAt = SIZE_MAX;  // where a line the reader would cut in parts starts
  uint64_t linesBeforeLong = 0;
  bool after = false;  // after a block that stopped at such a line: nothing of it is written
  bool done = false;
};

// Marks the running line count once a block has stopped at a long line.
constexpr uint64_t kStopped = uint64_t{1} << 63;

// Formats a block's lines as the line reader hands them out: a line without its line end (and
// a CR before it), the last one of the file also when it has none. The block is numbered from
// the lines of the blocks before it, counted by their own workers.
void formatBlock(const Layout& layout, Job& j, kit::RunningTotal& lineCount,
                 kit::PlacedOut* placed) {
  j.out.clear();
  j.longAt = SIZE_MAX;
  const char* text = j.text;
  uint64_t lines = 0;
  for (const char* at = text; at < text + j.len; ++lines) {
    const char* next;
    const char* end = kit::findLineEnd(at, text + j.len, next);
    if (static_cast<size_t>(end - at) >= kit::kBlockSize) {
      j.longAt = static_cast<size_t>(at - text), j.linesBeforeLong = lines;
      break;
    }
    at = next;
  }
  uint64_t before = lineCount.add(j.seq, lines | (j.longAt != SIZE_MAX ? kStopped : 0));
  j.after = before & kStopped;
  if (j.after) return;
  j.firstLine = before;
  kit::Sink sink = [&j](std::string_view s) { j.out.append(s); };
  Formatter f(layout, sink);
  f.startAfter(j.firstLine);
  size_t upTo = j.longAt == SIZE_MAX ? j.len : j.longAt;
  kit::forEachLine(std::string_view(text, upTo),
                   [&f](std::string_view line, bool) { f.line(line); });
  f.finish();
  if (placed) placed->put(placed->reserveInTurn(j.seq, j.out.size()), j.out);
}

// The run of one parallel formatting: blocks of whole lines cut from the text (mapped, or read
// at their offsets), formatted by the workers and written in order, until a line the reader
// would hand out in parts.
class ParallelFormat {
 public:
  ParallelFormat(int fd, const Layout& layout, unsigned workers, const kit::Sink& sink,
                 size_t blockSize, kit::PlacedOut* placed, size_t mapFrom)
      : fd_(fd),
        sink_(sink),
        placed_(placed),
        blockSize_(std::max<size_t>(blockSize, 1)),
        inFlightMax_(2 * static_cast<size_t>(workers) + 2),
        mapped_(fd, mapFrom),
        pool_(workers, [this, &layout]() -> kit::JobPool<Job>::Work {
          return [this, &layout](Job& j) { formatBlock(layout, j, lineCount_, placed_); };
        }) {
    mapped_.adviseSequential();
  }

  // False when it stopped at a long line: offset is where that line starts, lines how many
  // lines are before it.
  bool run(uint64_t& offset, uint64_t& lines) {
    try {
      queueBlocks();
      writeOut(true);
    } catch (...) {
      // Workers waiting for a turn that will never come give up, and every worker has ended
      // before the mapping its blocks point into goes.
      lineCount_.abandon();
      if (placed_) placed_->abandon();
      pool_.stop();
      throw;
    }
    offset = offset_, lines = lines_;
    return !stopped_;
  }

 private:
  // Cuts the text into blocks of whole lines and queues them, until its end or a long line.
  void queueBlocks() {
    for (bool more = true; more && !stopped_;) {
      Job* j = takeJob();
      size_t got = readBlock(*j);
      more = got == blockSize_ && (!mapped_.mapped() || pos_ + got < mapped_.size());
      size_t cut = more ? kit::lastLineEnd(std::string_view(j->text, got), true) : got;
      if (cut == 0 && more) {  // a line longer than a block: the line reader takes it from here
        spare_.push_back(j);
        writeOut(true);
        if (!stopped_) stopped_ = true, offset_ = pos_, lines_ = lineCount_.total() & ~kStopped;
        return;
      }
      j->len = cut, j->pos = pos_, j->seq = seq_++;
      pos_ += cut;
      pool_.queue(j);
      inFlight_.push_back(j);
      writeOut(false);
    }
  }

  Job* takeJob() {
    if (spare_.empty()) {
      jobs_.push_back(std::make_unique<Job>());
      return jobs_.back().get();
    }
    Job* j = spare_.back();
    spare_.pop_back();
    return j;
  }

  // Points the job at up to a block of the text from pos_, mapped or read; the bytes there.
  size_t readBlock(Job& j) {
    if (mapped_.mapped()) {
      j.text = mapped_.text() + pos_;
      return static_cast<size_t>(std::min<uint64_t>(blockSize_, mapped_.size() - pos_));
    }
    if (j.cap < blockSize_) j.in.reset(new char[blockSize_]), j.cap = blockSize_;
    char* into = j.in.get();
    size_t got = 0;
    while (got < blockSize_) {
      ssize_t n = ::pread(fd_, into + got, blockSize_ - got, static_cast<off_t>(pos_ + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw kit::Failure("", "read error: " + kit::systemReason(errno));
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    j.text = into;
    return got;
  }

  // Writes the finished jobs at the front; with `all`, waits for every one.
  void writeOut(bool all) {
    while (!inFlight_.empty() && !stopped_) {
      Job* j = inFlight_.front();
      if (!all && inFlight_.size() < inFlightMax_ && !pool_.isDone(j)) return;
      pool_.wait(j);
      if (!placed_) sink_(j->out);
      if (j->longAt != SIZE_MAX)
        stopped_ = true, offset_ = j->pos + j->longAt, lines_ = j->firstLine + j->linesBeforeLong;
      if (mapped_.mapped()) mapped_.release(j->pos + j->len);
      inFlight_.pop_front();
      spare_.push_back(j);
    }
  }

  const int fd_;
  const kit::Sink& sink_;
  kit::PlacedOut* const placed_;
  const size_t blockSize_, inFlightMax_;
  kit::MappedInput mapped_;
  std::vector<std::unique_ptr<Job>> jobs_;  // every job made; free ones are reused
  std::vector<Job*> spare_;
  std::deque<Job*> inFlight_;  // in the order of the text
  kit::RunningTotal lineCount_;
  bool stopped_ = false;  // at a long line
  uint64_t offset_ = 0, lines_ = 0, pos_ = 0, seq_ = 0;
  kit::JobPool<Job> pool_;  // last: its threads end before the rest goes
};

}  // namespace

bool formatInParallel(int fd, const Layout& layout, unsigned workers, const kit::Sink& sink,
                      uint64_t& offset, uint64_t& lines, size_t blockSize, kit::PlacedOut* placed,
                      size_t mapFrom) {
  offset = 0, lines = 0;
  return ParallelFormat(fd, layout, workers, sink, blockSize, placed, mapFrom).run(offset, lines);
}

void formatFile(int fd, const Layout& layout, unsigned workers, const kit::Sink& sink,
                size_t blockSize, bool placeIntoStdout, size_t mapFrom) {
  uint64_t offset = 0, lines = 0;
  struct stat st;
  if (!layout.pages && workers > 1 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // Into a regular file, every worker writes its own blocks.
    std::unique_ptr<kit::PlacedOut> placed = placeIntoStdout ? kit::PlacedOut::open() : nullptr;
    bool whole = formatInParallel(fd, layout, workers, sink, offset, lines, blockSize, placed.get(),
                                  mapFrom);
    if (placed) placed->finish();
    if (whole) return;
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0)
      throw kit::Failure("", "read error: " + kit::systemReason(errno));
  }
  Formatter f(layout, sink);
  f.startAfter(lines);
  kit::LineReader reader(fd);
  std::string_view text;
  bool ends = false;
  while (reader.nextPart(text, ends)) f.part(text, ends);
  f.finish();
}

int runFoliox(const kit::Args& args) {
  Layout layout;
  for (const auto& sw : args.switches) {
    if (sw == "N")
      layout.number = true;
    else if (sw == "M")
      layout.margin = true;
    else if (sw == "P")
      layout.pages = true;
    else
      kit::usageError("unknown switch /" + sw);
  }
  if (args.words.size() != 1) kit::usageError("one file to format is needed");
  layout.title = args.words[0];
  int fd = kit::openInput(args.words[0]);
  kit::Sink sink = kit::stdoutSink();
  formatFile(fd, layout, kit::workerCount(), sink, size_t{256} << 10, true);
  ::close(fd);
  return 0;
}

}  // namespace foliox
