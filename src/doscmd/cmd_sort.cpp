// SORT: the lines of standard input (or of one named file) in order without regard to case,
// stable, /R reversed, /+n from column n. Unlike DOS there is no 64 KB limit.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "doscmd/commands.h"
#include "doscmd/messages.h"
#include "doscmd/text.h"
#include "kit/common/linesort.h"
#include "kit/common/mapped_input.h"
#include "kit/common/memory.h"
#include "kit/common/parallel.h"
#include "kit/common/sort_stream.h"

namespace doscmd {

extern const InternalCommand kSort;

namespace {

unsigned char fold(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// The first eight bytes of the sort key, folded, big-endian: most comparisons end there.
uint64_t prefixKey(const char* p, size_t n) {
  uint64_t k = 0;
  for (size_t i = 0; i < 8; ++i)
    k = (k << 8) | (i < n ? fold(static_cast<unsigned char>(p[i])) : 0);
  return k;
}

// Whole-key comparison from the /+n column: folded bytes, then the shorter first.
struct KeyLess {
  linesort::Text text;
  size_t column;
  bool operator()(const linesort::Line& a, const linesort::Line& b) const {
    if (a.key != b.key) return a.key < b.key;
    size_t la = text.length(a), lb = text.length(b);
    size_t sa = std::min(column, la), sb = std::min(column, lb);
    const auto* x = reinterpret_cast<const unsigned char*>(text.at(a) + sa);
    const auto* y = reinterpret_cast<const unsigned char*>(text.at(b) + sb);
    size_t n = la - sa, m = lb - sb, k = std::min(n, m), i = 8;
    for (uint64_t u, v; i + 8 <= k; i += 8) {  // equal bytes are equal keys: skip them by words
      std::memcpy(&u, x + i, 8);
      std::memcpy(&v, y + i, 8);
      if (u != v) break;
    }
    for (; i < k; ++i)
      if (fold(x[i]) != fold(y[i])) return fold(x[i]) < fold(y[i]);
    return n < m;
  }
};

// The whole key of a line from the /+n column, compared as KeyLess does: for merging runs.
bool keyBefore(std::string_view a, std::string_view b, size_t column) {
  a.remove_prefix(std::min(column, a.size()));
  b.remove_prefix(std::min(column, b.size()));
  size_t k = std::min(a.size(), b.size());
  for (size_t i = 0; i < k; ++i) {
    unsigned char x = fold(static_cast<unsigned char>(a[i]));
    unsigned char y = fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// Sorts one batch of lines in memory on every worker.
void sortBatch(std::string_view text, bool reverse, size_t column, unsigned workers,
               size_t blockBytes, const kit::Sink& sink) {
  auto keyOf = [column](const char* p, size_t len) {
    size_t skip = std::min(column, len);
    return prefixKey(p + skip, len - skip);
  };
  KeyLess less{linesort::Text{text.data(), text.size()}, column};
  if (reverse)
    linesort::sortAndWrite(
        text, workers, blockBytes, keyOf,
        [&less](const auto& a, const auto& b) { return less(b, a); }, true, sink);
  else
    linesort::sortAndWrite(text, workers, blockBytes, keyOf, less, false, sink);
}

// The DOS message for a sort that could not finish.
std::string sortFailure(int err) {
  bool full = err == ENOSPC || err == EDQUOT || err == EFBIG;
  return std::string(msg::kSortPrefix) +
         std::string(full ? msg::kInsufficientDisk : msg::kAccessDenied);
}

int parseSort(const Args& a, bool& reverse, size_t& column, std::vector<std::string>& names,
              Io& io) {
  for (const std::string& s : a.switches) {
    if (s == "R") {
      reverse = true;
    } else if (s.size() > 1 && s[0] == '+' && s.find_first_not_of("0123456789", 1) == s.npos &&
               s.size() < 7 && std::stoul(s.substr(1)) >= 1 && std::stoul(s.substr(1)) <= 65535) {
      column = std::stoul(s.substr(1)) - 1;
    } else {
      return refuseSwitch(kSort, "/" + s, io);
    }
  }
  if (a.names.size() > 1)
    return io.usage(std::string(msg::kSortPrefix) + std::string(msg::kTooManyParameters));
  names = a.names;
  return 0;
}

int cmdSort(ShellState& sh, const Stage&, const Args& a, Io& io) {
  bool reverse = false;
  size_t column = 0;
  std::vector<std::string> names;
  if (int bad = parseSort(a, reverse, column, names, io)) return bad;
  int fd = io.in;
  if (!names.empty()) {
    std::string why;
    fd = openInput(sh, names[0], io.in, why);
    if (fd < 0) return io.usage(why);
  }
  // As much memory as the machine, a control group or ulimit leaves a quarter of; a larger text
  // is sorted in runs on disk. The text ends before a Ctrl-Z, as DOS text does.
  const char* tmp = std::getenv("TMPDIR");
  linesort::StreamOptions opt{.memory = kit::defaultMemory(),
                              .workers = kit::workerCount(),
                              .tempDir = tmp && *tmp ? tmp : "/tmp",
                              .endByte = 0x1A,
                              .maxLine = kTextLineLimit,
                              .stop = &interrupted};
  linesort::Order order;
  order.sortBatch = [&](std::string_view text, const kit::Sink& sink, const linesort::Placer*) {
    sortBatch(text, reverse, column, opt.workers, linesort::blockBytes(opt), sink);
  };
  order.less = [reverse, column](std::string_view a, std::string_view b) {
    return reverse ? keyBefore(b, a, column) : keyBefore(a, b, column);
  };
  auto sink = [&io](std::string_view s) { io.out->write(s); };
  int status = 0;
  try {
    linesort::sortStream(fd, opt, order, sink);
  } catch (const linesort::RunFileError& e) {
    status = io.fail(sortFailure(e.err));
  } catch (const linesort::LineTooLong&) {
    status = io.fail(std::string(msg::kSortPrefix) + std::string(msg::kTextLineTooLong));
  } catch (const std::bad_alloc&) {
    status = io.fail(std::string(msg::kSortPrefix) + std::string(msg::kInsufficientMemory));
  } catch (const std::system_error&) {  // no thread could be started
    status = io.fail(std::string(msg::kSortPrefix) + std::string(msg::kInsufficientMemory));
  }
  if (fd != io.in) ::close(fd);
  return status;
}

}  // namespace

extern const InternalCommand kSort = {
    .name = "SORT",
    .run = cmdSort,
    .switches = "R +n",
    .help =
        "Sorts input and writes results to the screen, a file, or another device.\n\n"
        "SORT [/R] [/+n] [[drive1:][path1]filename1] [> [drive2:][path2]filename2]\n\n"
        "  /R  Reverses the sort order.\n"
        "  /+n Sorts the file according to characters in column n.\n",
    .setsErrorLevel = true,
    .badSwitch = msg::kSortInvalidSwitch,
};

}  // namespace doscmd
