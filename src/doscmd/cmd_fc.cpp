// FC: compares two text files line by line and shows each difference DOS's way: the lines of
// the first file, then of the second, each with the matching line before and after; /B compares
// bytes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <tuple>
#include <vector>

#include "doscmd/commands.h"
#include "doscmd/messages.h"
#include "doscmd/text.h"
#include "kit/common/memory.h"

namespace doscmd {
namespace {

// The most differences FC follows before it gives up on resynchronising.
// (the trace it keeps grows with its square: 2,000 differences keep 16 MB)
constexpr int kMaxDifferences = 2000;

// What reading a file for the comparison came to.
enum class Read { Done, CannotOpen, LineTooLong, TooLarge };

// The lines of a text file up to its first Ctrl-Z, each without its line end (a last line
// without one counts), within what FC may hold: no line longer than kTextLineLimit, and all of
// them in `room` bytes, which they use up.
Read readLines(const ShellState& sh, const std::string& name, int in,
               std::vector<std::string>& lines, size_t& room) {
  std::string why;  // FC says "cannot open" whatever the reason
  int fd = openInput(sh, name, in, why);
  if (fd < 0) return Read::CannotOpen;
  Read result = Read::Done;
  std::string line;
  bool open = false;  // a line has begun
  auto take = [&](std::string&& l) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    size_t cost = l.size() + sizeof(std::string);
    if (cost > room) return false;
    room -= cost;
    lines.push_back(std::move(l));
    return true;
  };
  readBlocks(fd, [&](std::string_view b) {
    for (size_t nl; !b.empty(); b.remove_prefix(nl + 1)) {
      nl = b.find('\n');
      line.append(b.substr(0, nl));
      open = true;
      if (line.size() > kTextLineLimit) result = Read::LineTooLong;
      if (result == Read::Done && nl != std::string_view::npos && !take(std::move(line)))
        result = Read::TooLarge;
      if (result != Read::Done) return false;
      if (nl == std::string_view::npos) break;
      line.clear();
      open = false;
    }
    return true;
  });
  ::close(fd);
  if (result == Read::Done && open && !take(std::move(line))) result = Read::TooLarge;
  return result;
}

// Which lines of a and b are kept in a shortest edit (Myers); false when there are too many
// differences.
bool matchLines(const std::vector<std::string>& a, const std::vector<std::string>& b,
                std::vector<std::pair<int, int>>& pairs) {
  // Diagonal k is x - y and runs from -(n + m) to n + m; adding off keeps k - 1 and k + 1 inside v
  // at both extremes.
  int n = static_cast<int>(a.size()), m = static_cast<int>(b.size()), off = n + m + 1;
  // v[off + k] holds the furthest x reached on diagonal k. The zeros matter: round 0 reads v[off +
  // 1] to start at x = 0.
  std::vector<int> v(2 * off + 2, 0);
  std::vector<std::vector<int>> trace;
  int dFound = -1;
  // n + m edits always turn one file into the other, so the search can fail only through the
  // kMaxDifferences limit.
  for (int d = 0; d <= n + m && d <= kMaxDifferences && dFound < 0; ++d) {
    // The copy is taken before round d changes v, so trace[d] holds what the round read, which the
    // walk back below depends on.
    trace.emplace_back(v.begin() + off - d, v.begin() + off + d + 1);  // diagonals -d..d
    for (int k = -d; k <= d; k += 2) {
      // Either step down from diagonal k + 1 (a line only in b, x unchanged) or right from k - 1
      // (a line only in a, x + 1), whichever gets further. Stepping k by 2 leaves the neighbours
      // with the values of the previous round.
      int x = (k == -d || (k != d && v[off + k - 1] < v[off + k + 1])) ? v[off + k + 1]
                                                                       : v[off + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[off + k] = x;
      if (x >= n && y >= m) {
        dFound = d;
        break;
      }
    }
  }
  if (dFound < 0) return false;
  // Walks back from the end of both files, undoing one edit per round and collecting the matched
  // lines passed on the way.
  int x = n, y = m;
  for (int d = dFound; d > 0; --d) {
    const std::vector<int>& pv = trace[d];  // diagonal j at pv[j + d]
    int k = x - y;
    // Must make the same choice as the forward search, ties included, or the path would leave the
    // recorded one.
    int pk = (k == -d || (k != d && pv[k - 1 + d] < pv[k + 1 + d])) ? k + 1 : k - 1;
    int px = pv[pk + d], py = px - pk;
    while (x > px && y > py && (x > (pk < k ? px + 1 : px))) pairs.push_back({--x, --y});
    x = px;
    y = py;
  }
  while (x > 0 && y > 0) pairs.push_back({--x, --y});
  // The pairs were gathered from last to first, and cmdFc needs them ascending.
  std::reverse(pairs.begin(), pairs.end());
  return true;
}

std::string shown(const std::string& text, int number, bool numbers) {
  if (!numbers) return text;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5d:  ", number + 1);
  return buf + text;
}

// A file opened for /B, or -1.
int openBytes(const ShellState& sh, const std::string& name, int in) {
  std::string why;
  return openInput(sh, name, in, why);
}

// Up to n bytes of fd (fewer only at its end); -1 on a read error.
ssize_t readUpTo(int fd, char* buf, size_t n) {
  size_t got = 0;
  while (got < n && !interrupted) {
    ssize_t r = ::read(fd, buf + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

// /B: each differing offset with both bytes in hexadecimal, then which file is longer. The two
// files are read side by side a block at a time, so any size compares in little memory.
int compareBinary(const ShellState& sh, const std::string& n1, const std::string& n2, const Args& a,
                  Io& io) {
  int f1 = openBytes(sh, a.names[0], io.in);
  if (f1 < 0) return io.fail(std::string(msg::kFcCannotOpen) + n1, 2);
  int f2 = openBytes(sh, a.names[1], io.in);
  if (f2 < 0) {
    ::close(f1);
    return io.fail(std::string(msg::kFcCannotOpen) + n2, 2);
  }
  io.out->line(std::string(msg::kFcComparing) + n1 + " and " + n2);
  std::vector<char> b1(1 << 16), b2(1 << 16);
  bool differ = false;
  const std::string* longer = nullptr;
  int status = 0;
  for (uint64_t at = 0; !interrupted;) {
    ssize_t r1 = readUpTo(f1, b1.data(), b1.size()), r2 = readUpTo(f2, b2.data(), b2.size());
    if (r1 < 0 || r2 < 0) {
      status = io.fail(std::string(msg::kFcCannotOpen) + (r1 < 0 ? n1 : n2), 2);
      break;
    }
    size_t both = static_cast<size_t>(std::min(r1, r2));
    for (size_t i = 0; i < both; ++i) {
      if (b1[i] == b2[i]) continue;
      char line[40];
      std::snprintf(line, sizeof line, "%08llX: %02X %02X", static_cast<unsigned long long>(at + i),
                    static_cast<unsigned char>(b1[i]), static_cast<unsigned char>(b2[i]));
      io.out->line(line);
      differ = true;
    }
    at += both;
    if (r1 != r2) {
      longer = r1 > r2 ? &n1 : &n2;
      differ = true;
      break;
    }
    if (r1 == 0) break;
  }
  ::close(f1);
  ::close(f2);
  if (status) return status;
  if (longer) io.out->line("FC: " + *longer + " longer than " + (longer == &n1 ? n2 : n1));
  if (!differ) io.out->line(msg::kFcNoDifferences);
  io.out->line("");
  return differ ? 1 : 0;
}

int cmdFc(ShellState& sh, const Stage&, const Args& a, Io& io) {
  if (a.names.size() < 2) return io.usage(msg::kRequiredParameter);
  if (a.names.size() > 2) return io.usage(msg::withName(msg::kTooManyParameters, a.names[2]));
  std::string n1 = dosfs::upper(a.names[0]), n2 = dosfs::upper(a.names[1]);
  if (hasSwitch(a, "B")) return compareBinary(sh, n1, n2, a, io);
  std::vector<std::string> l1, l2;
  // Both texts, and their upper-cased copies for /C, within the memory a tool may fill.
  bool ignoreCase = hasSwitch(a, "C");
  size_t room = kit::defaultMemory() / (ignoreCase ? 2 : 1);
  for (auto [name, shownName, lines] : {std::tuple{a.names[0], n1, &l1}, {a.names[1], n2, &l2}}) {
    switch (readLines(sh, name, io.in, *lines, room)) {
      case Read::CannotOpen:
        return io.fail(std::string(msg::kFcCannotOpen) + shownName, 2);
      case Read::LineTooLong:
        return io.fail("FC: " + std::string(msg::kTextLineTooLong) + " - " + shownName, 2);
      case Read::TooLarge:
        return io.fail("FC: " + std::string(msg::kInsufficientMemory), 2);
      case Read::Done:
        break;
    }
  }
  std::vector<std::string> c1, c2;  // the upper-cased copies, with /C
  if (ignoreCase)
    for (auto [from, to] : {std::pair{&l1, &c1}, {&l2, &c2}})
      for (const std::string& s : *from) to->push_back(dosfs::upper(s));
  const std::vector<std::string>& k1 = ignoreCase ? c1 : l1;
  const std::vector<std::string>& k2 = ignoreCase ? c2 : l2;
  bool numbers = hasSwitch(a, "N");
  io.out->line(std::string(msg::kFcComparing) + n1 + " and " + n2);
  std::vector<std::pair<int, int>> pairs;
  if (!matchLines(k1, k2, pairs)) {
    io.out->line(msg::kFcResyncFailed);
    return 1;
  }
  pairs.push_back({static_cast<int>(l1.size()), static_cast<int>(l2.size())});  // the end
  int x = 0, y = 0;
  bool differ = false;
  for (const auto& [px, py] : pairs) {
    if (px > x || py > y) {
      differ = true;
      auto block = [&](const std::string& name, const std::vector<std::string>& l, int from,
                       int to) {
        io.out->line("***** " + name);
        int first = from > 0 ? from - 1 : from;
        int last = to < static_cast<int>(l.size()) ? to : to - 1;
        for (int i = first; i <= last; ++i) io.out->line(shown(l[i], i, numbers));
      };
      block(n1, l1, x, px);
      block(n2, l2, y, py);
      io.out->line("*****");
      io.out->line("");
    }
    x = px + 1;
    y = py + 1;
  }
  if (!differ) {
    io.out->line(msg::kFcNoDifferences);
    io.out->line("");
  }
  return differ ? 1 : 0;
}

}  // namespace

extern const InternalCommand kFc = {
    .name = "FC",
    .run = cmdFc,
    .switches = "C N L B",
    .help =
        "Compares two files and displays the differences between them.\n\n"
        "FC [/C] [/L] [/N] [drive1:][path1]filename1 [drive2:][path2]filename2\n"
        "FC /B [drive1:][path1]filename1 [drive2:][path2]filename2\n\n"
        "  /B     Performs a binary comparison.\n"
        "  /C     Disregards the case of letters.\n"
        "  /L     Compares files as ASCII text.\n"
        "  /N     Displays the line numbers on an ASCII comparison.\n",
    .setsErrorLevel = true,
    .doneBelow = 2,
};

}  // namespace doscmd
