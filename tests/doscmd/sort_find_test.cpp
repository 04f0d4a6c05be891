// SORT and FIND on texts large enough that they work on several threads: the same output for
// every thread count, from a mapped file and from a pipe, against plain reference computations.
#include <stdlib.h>

#include <algorithm>
#include <random>
#include <thread>

#include "harness.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

// SORT's order: bytes from the column with a-z folded to A-Z, the shorter first, stable.
std::string sortReference(const std::string& text, bool reverse, size_t column) {
  auto key = [column](const std::string& l) {
    std::string k = l.substr(std::min(column, l.size()));
    for (char& c : k)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return k;
  };
  std::vector<std::string> lines = linesOf(text);
  std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
    return reverse ? key(b) < key(a) : key(a) < key(b);
  });
  std::string out;
  for (auto& l : lines) out += l + "\n";
  return out;
}

// Lines that often agree in their first eight bytes or differ only in case.
std::string mixedText(size_t lines, unsigned seed) {
  std::mt19937 rng(seed);
  const std::string words[] = {
      "Alpha", "alpha", "ALPHA",    "beta", "Beta", "ab", "\xc3\xa9t\xc3\xa9",
      "z\r",   "the",   "The LORD", "",     "\t"};
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    size_t n = rng() % 6;
    for (size_t k = 0; k < n; ++k) text += words[rng() % std::size(words)] + (rng() % 2 ? " " : "");
    if (rng() % 400 == 0) text += std::string(300 + rng() % 3000, "aBc"[rng() % 3]);
    text += '\n';
  }
  return text;
}

class SortFind : public DriveTest {
 protected:
  void TearDown() override {
    unsetenv("QUARLEX_THREADS");
    DriveTest::TearDown();
  }
  std::vector<std::string> threadCounts() {
    unsigned all = std::max(3u, std::thread::hardware_concurrency());
    return {"1", "2", std::to_string(all)};
  }
};

TEST_F(SortFind, SortIsTheSameOnEveryThreadCountFromFileOrPipe) {
  // A line longer than an output block (1 MB) goes out by itself.
  std::string text = mixedText(100000, 3) + std::string(1100000, 'b') + "\n" + mixedText(100, 6) +
                     "Last line without its end";
  write("big.txt", text);
  for (auto [sw, reverse, column] :
       {std::tuple{"", false, 0}, {"/R", true, 0}, {"/+3", false, 2}, {"/R /+9", true, 8}}) {
    std::string want = sortReference(text, reverse, static_cast<size_t>(column));
    for (const std::string& threads : threadCounts()) {
      setenv("QUARLEX_THREADS", threads.c_str(), 1);
      for (std::string line : {"SORT " + std::string(sw) + " big.txt", "SORT " + std::string(sw),
                               "TYPE big.txt | SORT " + std::string(sw)}) {
        RunResult r = run(line, line.find("big.txt") == std::string::npos ? text : "");
        EXPECT_TRUE(r.out == want) << line << ", threads " << threads;
        EXPECT_EQ(r.err, "") << line;
      }
    }
  }
}

// Most lines equal but for case: their share is sorted on every worker and handed out in
// slices, and their order must stay the order of the text.
TEST_F(SortFind, SortKeepsTheOrderOfManyLinesEqualButForCase) {
  const std::string variants[] = {"alpha", "Alpha", "ALPHA", "alphA", "AlPhA"};
  std::string text = mixedText(20000, 8);
  for (size_t i = 0; i < 150000; ++i) {
    text += variants[i * 7 % 5] + (i % 3 ? "" : " ") + "\n";
    if (i % 50 == 0) text += mixedText(1, static_cast<unsigned>(i));
  }
  write("many.txt", text);
  for (auto [sw, reverse] : {std::pair{"", false}, {"/R", true}}) {
    std::string want = sortReference(text, reverse, 0);
    for (const std::string& threads : threadCounts()) {
      setenv("QUARLEX_THREADS", threads.c_str(), 1);
      EXPECT_TRUE(run("SORT " + std::string(sw) + " many.txt").out == want)
          << sw << ", threads " << threads;
    }
  }
}

TEST_F(SortFind, SortStopsAtCtrlZInALargeFile) {
  std::string head = mixedText(80000, 4);
  write("z.txt", head + "\x1A" + "after the end\n" + mixedText(1000, 5));
  setenv("QUARLEX_THREADS", "4", 1);
  EXPECT_TRUE(run("SORT z.txt").out == sortReference(head, false, 0));
}

// FIND's output for one input: the selected lines, "[n]" before each with /N, or their count.
std::string findReference(const std::string& text, const std::string& pattern, bool invert,
                          bool count, bool number, bool ignoreCase) {
  auto lower = [](std::string t) {
    for (char& c : t)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return t;
  };
  std::string out, want = ignoreCase ? lower(pattern) : pattern;
  size_t no = 0, selected = 0;
  for (const std::string& l : linesOf(text)) {
    ++no;
    bool hit = (ignoreCase ? lower(l) : l).find(want) != std::string::npos;
    if (hit == invert) continue;
    ++selected;
    if (!count) out += (number ? "[" + std::to_string(no) + "]" : "") + l + "\n";
  }
  return count ? std::to_string(selected) + "\n" : out;
}

TEST_F(SortFind, FindIsTheSameOnEveryThreadCountFromFileOrPipe) {
  // Several of the 4 MB stretches that the workers search, ending at a Ctrl-Z inside one.
  std::string text = mixedText(700000, 7);
  ASSERT_GT(text.size(), 9500000u);
  std::string head = text.substr(0, text.find('\n', 9000000) + 20);
  write("big.txt", head + "\x1A" + "the after the end\n");
  for (auto [sw, invert, count, number, ignoreCase] : {std::tuple{"/N", false, false, true, false},
                                                       {"/V /N", true, false, true, false},
                                                       {"/C", false, true, false, false},
                                                       {"/N /I", false, false, true, true},
                                                       {"/C /V /I", true, true, false, true}}) {
    std::string want = findReference(head, "the", invert, count, number, ignoreCase);
    for (const std::string& threads : threadCounts()) {
      setenv("QUARLEX_THREADS", threads.c_str(), 1);
      for (std::string line : {"FIND " + std::string(sw) + " \"the\"",
                               "TYPE big.txt | FIND " + std::string(sw) + " \"the\""}) {
        RunResult r = run(line, line[0] == 'F' ? head + "\x1A" + "the\n" : "");
        EXPECT_TRUE(r.out == want) << line << ", threads " << threads;
        EXPECT_EQ(r.status, want == "0\n" || want.empty() ? 1 : 0) << line;
      }
    }
  }
}

TEST_F(SortFind, FindNumbersLinesAcrossEveryCarry) {
  // Runs of found lines through 9, 99, 999 and 9999, and lines not found just before a carry.
  std::string text;
  for (int i = 1; i <= 10050; ++i) text += (i == 98 || i == 99 || i == 9998 ? "no\n" : "the\n");
  std::string want = findReference(text, "the", false, false, true, false);
  EXPECT_TRUE(run("FIND /N \"the\"", text).out == want);
  EXPECT_TRUE(run("FIND /N \"the\" /I", text).out == want);
}

TEST_F(SortFind, FindIntoAFileIsTheSameOnEveryThreadCount) {
  // Into the file a redirection makes or extends, after what it held (its final Ctrl-Z dropped),
  // two large files and a small one between them.
  std::string one = mixedText(400000, 8), two = mixedText(200000, 9) + "the last line";
  write("one.txt", one);
  write("two.txt", two);
  write("small.txt", "the\n");
  for (auto [sw, invert, number, ignoreCase] : {std::tuple{"/N", false, true, false},
                                                {"/V", true, false, false},
                                                {"/N /I", false, true, true}}) {
    std::string want;
    for (auto [name, text] : {std::pair{"ONE.TXT", one}, {"SMALL.TXT", "the\n"}, {"TWO.TXT", two}})
      want += "\n---------- " + std::string(name) + "\n" +
              findReference(text, "the", invert, false, number, ignoreCase);
    for (const std::string& threads : threadCounts()) {
      setenv("QUARLEX_THREADS", threads.c_str(), 1);
      std::string files = std::string(sw) + " \"the\" one.txt small.txt two.txt";
      write("out.txt", "stale text, longer than nothing\n");
      EXPECT_EQ(run("FIND " + files + " > out.txt").status, 0);
      EXPECT_TRUE(read("out.txt") == want) << sw << ", threads " << threads;
      write("app.txt", "before\n\x1A");
      EXPECT_EQ(run("FIND " + files + " >> app.txt").status, 0);
      EXPECT_TRUE(read("app.txt") == "before\n" + want) << sw << ", threads " << threads;
    }
  }
}

}  // namespace
