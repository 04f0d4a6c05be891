// The fast path for lines of printable ASCII, which are cut by position, must not take a line
// with a tab or another byte outside it, wherever in the line that byte stands.
#include <gtest/gtest.h>

#include "kit/foliox/foliox.h"

namespace {

std::string format(const std::string& line) {
  std::string out;
  kit::Sink sink = [&out](std::string_view s) { out += s; };
  foliox::Formatter f(foliox::Layout{}, sink);
  f.line(line);
  f.finish();
  return out;
}

TEST(FolioxPlainLines, ATabAnywhereIsExpanded) {
  for (size_t at = 0; at < 20; ++at) {
    std::string before(at, 'a');
    std::string want = before + std::string(8 - at % 8, ' ') + "b\n";
    EXPECT_EQ(format(before + "\tb"), want) << "tab at " << at;
    EXPECT_EQ(format(before + "\tbcdefghijklmnopq"),
              want.substr(0, want.size() - 1) + "cdefghijklmnopq\n")
        << "tab at " << at << ", text after it";
  }
}

}  // namespace
