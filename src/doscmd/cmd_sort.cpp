// SORT: the lines of standard input (or of one named file) in order without regard to case,
// stable, /R reversed, /+n from column n. Unlike DOS there is no 64 KB limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "doscmd/commands.h"
#include "doscmd/messages.h"
#include "doscmd/text.h"

namespace doscmd {
namespace {

struct Line {
  uint64_t key;  // the first eight bytes of the sort key, folded, big-endian: most comparisons
  const char* p;
  uint32_t len;
  uint32_t skip;  // where the key starts (the /+n column)
};

unsigned char fold(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}

uint64_t prefixKey(const char* p, size_t n) {
  uint64_t k = 0;
  for (size_t i = 0; i < 8; ++i)
    k = (k << 8) | (i < n ? fold(static_cast<unsigned char>(p[i])) : 0);
  return k;
}

// Whole-key comparison: folded bytes, then the shorter first.
bool keyLess(const Line& a, const Line& b) {
  if (a.key != b.key) return a.key < b.key;
  const auto* x = reinterpret_cast<const unsigned char*>(a.p + a.skip);
  const auto* y = reinterpret_cast<const unsigned char*>(b.p + b.skip);
  size_t n = a.len - a.skip, m = b.len - b.skip, k = std::min(n, m), i = 8;
  for (uint64_t u, v; i + 8 <= k; i += 8) {  // equal bytes are equal keys: skip them by words
    std::memcpy(&u, x + i, 8);
    std::memcpy(&v, y + i, 8);
    if (u != v) break;
  }
  for (; i < k; ++i)
    if (fold(x[i]) != fold(y[i])) return fold(x[i]) < fold(y[i]);
  return n < m;
}

std::vector<Line> splitLines(const std::string& data, size_t column) {
  std::vector<Line> lines;
  lines.reserve(data.size() / 40 + 16);
  const char* p = data.data();
  const char* end = p + data.size();
  while (p < end) {
    const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char* le = nl ? static_cast<const char*>(nl) : end;
    auto len = static_cast<uint32_t>(le - p);
    auto skip = static_cast<uint32_t>(std::min<size_t>(column, len));
    lines.push_back({prefixKey(p + skip, len - skip), p, len, skip});
    p = le + 1;
  }
  return lines;
}

// A stable sort; a large input is sorted as two halves on two threads, then merged (the merge
// keeps equal lines of the first half first, so the whole stays stable).
template <typename Less>
void sortLines(std::vector<Line>& lines, Less less) {
  if (lines.size() < 100000) return std::stable_sort(lines.begin(), lines.end(), less);
  auto mid = lines.begin() + static_cast<std::ptrdiff_t>(lines.size() / 2);
  std::thread first([&] { std::stable_sort(lines.begin(), mid, less); });
  std::stable_sort(mid, lines.end(), less);
  first.join();
  std::vector<Line> merged(lines.size());
  std::merge(lines.begin(), mid, mid, lines.end(), merged.begin(), less);
  lines.swap(merged);
}

int parseSort(const Stage& st, bool& reverse, size_t& column, std::vector<std::string>& names,
              Io& io) {
  Args a = splitArgs(st.args, "R+");
  for (const std::string& s : a.switches) {
    if (s == "R") {
      reverse = true;
    } else if (s.size() > 1 && s[0] == '+' && s.find_first_not_of("0123456789", 1) == s.npos &&
               s.size() < 7 && std::stoul(s.substr(1)) >= 1 && std::stoul(s.substr(1)) <= 65535) {
      column = std::stoul(s.substr(1)) - 1;
    } else {
      return io.usage(std::string(msg::kSortPrefix) + std::string(msg::kInvalidSwitch));
    }
  }
  if (a.names.size() > 1)
    return io.usage(std::string(msg::kSortPrefix) + std::string(msg::kTooManyParameters));
  names = a.names;
  return 0;
}

}  // namespace

int cmdSort(ShellState& sh, const Stage& st, Io& io) {
  bool reverse = false;
  size_t column = 0;
  std::vector<std::string> names;
  if (int bad = parseSort(st, reverse, column, names, io)) return bad;
  int fd = io.in;
  if (!names.empty()) {
    dosfs::Resolved r = dosfs::resolve(sh.drives, names[0]);
    fd = r.exists ? ::open(r.hostPath.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
      return io.usage(pathError(
          r.error == dosfs::Error::None ? dosfs::Error::FileNotFound : r.error, names[0]));
  }
  std::string data;
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    data.reserve(static_cast<size_t>(info.st_size));
  bool ok = readBlocks(fd, [&](std::string_view b) {
    data.append(b);
    return true;
  });
  if (fd != io.in) ::close(fd);
  if (!ok) return io.fail(std::string(msg::kSortPrefix) + std::string(msg::kAccessDenied));
  std::vector<Line> lines = splitLines(data, column);
  if (reverse)
    sortLines(lines, [](const Line& a, const Line& b) { return keyLess(b, a); });
  else
    sortLines(lines, keyLess);
  for (const Line& l : lines) {
    io.out->write(std::string_view(l.p, l.len));
    io.out->write("\n");
  }
  return 0;
}

}  // namespace doscmd
