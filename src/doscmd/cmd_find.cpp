// FIND: the lines of files (or of standard input) that hold a string, with /V, /C, /N and /I;
// exit status 0 when a line was selected, 1 when none was, 2 on an error.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "doscmd/commands.h"
#include "doscmd/messages.h"
#include "doscmd/text.h"
#include "kit/common/linesort.h"
#include "kit/common/mapped_input.h"
#include "kit/common/parallel.h"
#include "kit/common/placed_out.h"

namespace doscmd {

extern const InternalCommand kFind;

namespace {

struct FindOptions {
  std::string pattern;
  bool invert = false, count = false, number = false, ignoreCase = false;
};

// The first place of a pattern of two or more bytes in [p, e), or nullptr: the pattern's first
// and last bytes are compared sixteen places at a time, and only where both agree is the rest.
const char* firstPlace(const char* p, const char* e, std::string_view pat) {
  size_t m = pat.size();
  if (static_cast<size_t>(e - p) < m) return nullptr;
#if defined(__SSE2__)
  const __m128i head = _mm_set1_epi8(pat[0]), tail = _mm_set1_epi8(pat[m - 1]);
  const char* at = p;
  for (; e - at >= static_cast<ptrdiff_t>(m + 15); at += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + m - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, head), _mm_cmpeq_epi8(b, tail))));
    for (; mask; mask &= mask - 1) {
      const char* c = at + __builtin_ctz(mask);
      size_t k = 1;
      while (k + 1 < m && c[k] == pat[k]) ++k;
      if (k + 1 >= m) return c;
    }
  }
  p = at;
#endif
  const void* hit = ::memmem(p, static_cast<size_t>(e - p), pat.data(), m);
  return static_cast<const char*>(hit);
}

// Searches a text, or a stretch of lines of it, adding the selected lines to out; counts them.
class Finder {
 public:
  Finder(const FindOptions& o, std::string& out, uint64_t firstLine = 0)
      : o_(o), out_(out), line_(firstLine) {
    pattern_ = o_.pattern;
    oneLine_ = pattern_.find('\n') == std::string::npos;
    if (o_.ignoreCase)
      for (char& c : pattern_) c = lower(c);
  }

  // The whole of [p, e), whole lines (the last may lack its line end).
  uint64_t text(const char* p, const char* e) {
    if (p < e) scan(p, e);
    return selected_;
  }

  // Streams a descriptor through the search, handing the selected lines to to after each block.
  // A line longer than kTextLineLimit ends it: lineTooLong() says so.
  uint64_t run(int fd, Output& to) {
    // 256 KiB blocks; a line longer than the buffer makes it grow.
    std::vector<char> buf(256 << 10);
    size_t filled = 0;
    bool eof = false;
    while (!eof && !interrupted) {
      if (filled == buf.size() && filled > kTextLineLimit) {
        lineTooLong_ = true;
        break;
      }
      if (filled == buf.size()) buf.resize(buf.size() * 2);
      ssize_t n = ::read(fd, buf.data() + filled, buf.size() - filled);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) eof = true;
      size_t fresh = n > 0 ? static_cast<size_t>(n) : 0;
      if (void* z = std::memchr(buf.data() + filled, 0x1A, fresh)) {
        fresh = static_cast<size_t>(static_cast<char*>(z) - (buf.data() + filled));
        eof = true;
      }
      filled += fresh;
      const char* end = eof ? buf.data() + filled : lastLineEnd(buf.data(), filled);
      if (!end) continue;
      scan(buf.data(), end);
      to.write(out_);
      out_.clear();
      size_t used = static_cast<size_t>(end - buf.data());
      std::memmove(buf.data(), end, filled - used);
      filled -= used;
    }
    return selected_;
  }
  bool lineTooLong() const { return lineTooLong_; }

 private:
  static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

  static const char* lastLineEnd(const char* p, size_t n) {
    const void* nl = ::memrchr(p, '\n', n);
    return nl ? static_cast<const char*>(nl) + 1 : nullptr;
  }

  // The first hit in [p, e) of the block that begins at base, or nullptr; with /I the search
  // runs over a lower-cased copy of the block made once.
  const char* search(const char* base, const char* p, const char* e) {
    const char* hay = o_.ignoreCase ? folded_.data() + (p - base) : p;
    const char* hit;
    if (pattern_.size() < 2)
      hit = static_cast<const char*>(
          ::memmem(hay, static_cast<size_t>(e - p), pattern_.data(), pattern_.size()));
    else
      hit = firstPlace(hay, hay + (e - p), pattern_);
    return hit ? p + (hit - hay) : nullptr;
  }

  void countLines(const char* p, const char* e) {
    line_ += linesort::countByte(p, static_cast<size_t>(e - p), '\n');
  }

  // Writes one selected line [ls, le) (le past its line end, if it has one).
  void emit(const char* ls, const char* le) {
    ++selected_;
    if (o_.count) return;
    if (o_.number) {
      if (shown_ != line_) number();
      out_.append(num_, numLen_);
    }
    out_.append(ls, static_cast<size_t>(le - ls));
    if (le == ls || le[-1] != '\n') out_ += '\n';
  }

  // Makes num_ "[n]" for this line: counted on from the last one when the lines follow each
  // other, formatted afresh otherwise.
  void number() {
    bool next = numLen_ > 0 && shown_ + 1 == line_;
    size_t i = next ? numLen_ - 2 : 0;  // from the last digit
    while (i > 0 && num_[i] == '9') num_[i--] = '0';
    if (next && i > 0) {
      ++num_[i];
    } else {  // a jump, or every digit a 9
      num_[0] = '[';
      char* n = std::to_chars(num_ + 1, num_ + sizeof num_ - 1, line_ + 1).ptr;
      *n++ = ']';
      numLen_ = static_cast<size_t>(n - num_);
    }
    shown_ = line_;
  }

  void scan(const char* p, const char* e) {
    const char* base = p;
    if (o_.ignoreCase) {
      folded_.assign(p, e);
      for (char& c : folded_) c = lower(c);
    }
    if (o_.invert) return scanLines(base, p, e);
    while (p < e) {
      const char* hit = search(base, p, e);
      if (!hit) {
        if (o_.number) countLines(p, e);
        return;
      }
      const void* before = ::memrchr(p, '\n', static_cast<size_t>(hit - p));
      const char* ls = before ? static_cast<const char*>(before) + 1 : p;
      if (o_.number) countLines(p, ls);
      const void* nl = std::memchr(hit, '\n', static_cast<size_t>(e - hit));
      const char* le = nl ? static_cast<const char*>(nl) + 1 : e;
      emit(ls, le);
      ++line_;
      p = le;
      // Where most lines hold the string, the lines after a hit are taken one at a time.
      while (oneLine_ && p < e) {
        nl = std::memchr(p, '\n', static_cast<size_t>(e - p));
        le = nl ? static_cast<const char*>(nl) + 1 : e;
        bool found = search(base, p, le) != nullptr;
        if (found) emit(p, le);
        ++line_;
        p = le;
        if (!found) break;
      }
    }
  }

  void scanLines(const char* base, const char* p, const char* e) {
    while (p < e) {
      const void* nl = std::memchr(p, '\n', static_cast<size_t>(e - p));
      const char* le = nl ? static_cast<const char*>(nl) + 1 : e;
      bool found = search(base, p, le) != nullptr;
      if (found != o_.invert) emit(p, le);
      ++line_;
      p = le;
    }
  }

  const FindOptions& o_;
  std::string& out_;
  std::string pattern_, folded_;
  bool oneLine_ = true;  // the string cannot span a line end
  bool lineTooLong_ = false;
  uint64_t line_ = 0, selected_ = 0;
  uint64_t shown_ = UINT64_MAX;  // the line whose number num_ holds
  char num_[24] = {};
  size_t numLen_ = 0;
};

// When the output is a regular file (the file a redirection writes, never one appended to),
// each stretch's lines are given their place in the order of the text and the worker that
// found them writes them there, so writing is not one thread's. A full disk is recorded on out
// and the file is cut back; false when the output is not such a file.
bool writePlaced(size_t stretches, unsigned workers,
                 const std::function<void(size_t, std::string&)>& fill, Output& out) {
  out.flush();
  if (out.failed() || out.fd() < 0) return false;
  auto file = kit::PlacedOut::open(out.fd(), kit::PlacedOut::Append::Refuse);
  if (!file) return false;
  try {
    if (kit::placeInOrder(stretches, workers, fill, *file, [] { return interrupted != 0; }))
      file->finish();
  } catch (const kit::PlacedWriteError& e) {
    out.setFailed(e.err);
  }
  return true;
}

// A large regular file is mapped and searched in stretches of lines on every worker; the
// selected lines leave in order. Anything else is streamed on this thread.
// A streamed line longer than kTextLineLimit sets tooLong and ends the search.
uint64_t findIn(int fd, const FindOptions& o, Output& out, bool& tooLong) {
  unsigned workers = kit::workerCount();
  kit::MappedInput mapped(fd, workers < 2 ? SIZE_MAX : kit::kMapFrom);
  if (!mapped.mapped()) {
    std::string buf;
    Finder finder(o, buf);
    uint64_t n = finder.run(fd, out);
    tooLong = finder.lineTooLong();
    return n;
  }
  std::string_view text = mapped.view();
  // A stretch's lines fit a core's cache, from which they are copied into the file.
  constexpr size_t kStretch = 1 << 20;
  std::vector<size_t> cut{0};
  while (cut.back() < text.size()) {
    size_t nl = text.find('\n', std::min(text.size(), cut.back() + kStretch) - 1);
    cut.push_back(nl == std::string_view::npos ? text.size() : nl + 1);
  }
  // Each worker counts its stretch's lines (and looks for a Ctrl-Z, which ends the text) before
  // searching it; the stretch's first line is known once those before it have been counted.
  size_t stretches = cut.size() - 1;
  std::mutex m;
  std::vector<std::condition_variable> countTurn(stretches + 1);  // stretch b's waits on its own
  size_t counted = 0;                                             // the stretches counted, in order
  uint64_t before = 0;  // the lines before stretch `counted`
  bool ended = false;   // a Ctrl-Z came before stretch `counted`
  std::vector<uint64_t> found(stretches, 0);
  auto fill = [&](size_t b, std::string& buf) {
    const char* from = text.data() + cut[b];
    size_t n = cut[b + 1] - cut[b];
    auto* z = static_cast<const char*>(std::memchr(from, 0x1A, n));
    if (z) n = static_cast<size_t>(z - from);
    uint64_t lines = o.number ? linesort::countByte(from, n, '\n') : 0, first;
    bool past;
    {
      // Every stretch taken is counted in turn, so none waits for ever.
      std::unique_lock lock(m);
      countTurn[b].wait(lock, [&] { return counted == b; });
      first = before, past = ended;
      before += lines, ended = ended || z, ++counted;
      countTurn[b + 1].notify_all();
    }
    if (past || interrupted) return;
    // Room for every line of the stretch with its number, so the buffer is not regrown.
    if (!o.count) buf.reserve(n + 1 + lines * 22);
    found[b] = Finder(o, buf, first).text(from, from + n);
  };
  if (o.count || !writePlaced(stretches, workers, fill, out)) {
    kit::inOrder(stretches, workers, fill, [&](size_t, std::string& buf) {
      if (!interrupted) out.write(buf);
    });
  }
  uint64_t total = 0;
  for (uint64_t n : found) total += n;
  return total;
}

// The quoted string: outer quotes dropped, "" inside standing for one quote.
std::string findString(const std::string& word) {
  std::string s = word.substr(1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') ++i;
  }
  return out;
}

int parseFind(const Stage& st, FindOptions& o, std::vector<std::string>& files, Io& io) {
  bool haveString = false, secondString = false;
  std::vector<std::string> rest;
  for (const std::string& w : st.args) {
    if (w[0] == '"' && !haveString) {
      o.pattern = findString(w);
      haveString = true;
    } else {
      secondString = secondString || w[0] == '"';
      rest.push_back(w);
    }
  }
  Args a = splitArgs(rest, kFind);
  if (st.args.empty())
    return io.usage(std::string(msg::kFindPrefix) + std::string(msg::kRequiredParameter), 2);
  if (!haveString)
    return io.usage(std::string(msg::kFindPrefix) + std::string(msg::kParameterFormat), 2);
  if (secondString) return io.usage(msg::kInvalidParameter, 2);
  o.invert = hasSwitch(a, "V");
  o.count = hasSwitch(a, "C");
  o.number = hasSwitch(a, "N") && !o.count;
  o.ignoreCase = hasSwitch(a, "I");
  files = a.names;
  return 0;
}

int cmdFind(ShellState& sh, const Stage& st, const Args&, Io& io) {
  FindOptions o;
  std::vector<std::string> files;
  if (int bad = parseFind(st, o, files, io)) return bad;
  uint64_t total = 0;
  bool error = false, tooLong = false;
  auto lineTooLong = [&] {  // FIND goes on with the next file, as after any error
    io.fail(std::string(msg::kFindPrefix) + std::string(msg::kTextLineTooLong));
    error = true;
  };
  if (files.empty()) {
    total = findIn(io.in, o, *io.out, tooLong);
    if (tooLong) lineTooLong();
    if (o.count && !tooLong) io.out->line(std::to_string(total));
  }
  for (const std::string& name : files) {
    std::string why;
    int fd = openInput(sh, name, io.in, why);
    if (fd < 0) {
      error = true;
      io.fail(why);
      continue;
    }
    std::string header(1, '\n');
    header.append(msg::kFindHeader).append(msg::quotedName(dosfs::upper(name)));
    if (!o.count) io.out->line(header);
    uint64_t n = findIn(fd, o, *io.out, tooLong);
    ::close(fd);
    if (tooLong) lineTooLong();
    if (o.count && !tooLong) io.out->line(header + ": " + std::to_string(n));
    total += n;
  }
  return error ? 2 : total > 0 ? 0 : 1;
}

}  // namespace

extern const InternalCommand kFind = {
    .name = "FIND",
    .run = cmdFind,
    .switches = "V C N I",
    .help =
        "Searches for a text string in a file or files.\n\n"
        "FIND [/V] [/C] [/N] [/I] \"string\" [[drive:][path]filename[ ...]]\n\n"
        "  /V        Displays all lines NOT containing the specified string.\n"
        "  /C        Displays only the count of lines containing the string.\n"
        "  /N        Displays line numbers with the displayed lines.\n"
        "  /I        Ignores the case of characters when searching for the string.\n",
    .setsErrorLevel = true,
    .doneBelow = 2,
    .badSwitch = msg::kFindInvalidSwitch,
    .usageStatus = 2,
};

}  // namespace doscmd
