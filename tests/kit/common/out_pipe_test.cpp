// Standard output into a pipe: the pipe is enlarged so that the tool can write well ahead of a
// slow reader, and what was written arrives whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kit/common/given_pages.h"
#include "kit/common/tool.h"

namespace {

TEST(OutPipe, AnOutputPipeIsEnlargedAndTakesAMegabyteAhead) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_NONBLOCK), 0);  // a write the pipe cannot take fails at once
  kit::Out& out = kit::Out::get();
  out.setFd(p[1]);
  std::string text;
  for (int i = 0; text.size() < (900 << 10); ++i) text += "line " + std::to_string(i) + "\n";
  for (size_t at = 0; at < text.size(); at += 1000)
    out.write(std::string_view(text).substr(at, 1000));
  out.flush();  // with the usual 64 KB pipe and no reader this would fail
  EXPECT_EQ(::fcntl(p[1], F_GETPIPE_SZ), kit::Out::kPipeSize);
  std::string got(text.size() + 1, '\0');
  size_t n = 0;
  for (ssize_t r; (r = ::read(p[0], got.data() + n, got.size() - n)) > 0;)
    n += static_cast<size_t>(r);
  got.resize(n);
  EXPECT_TRUE(got == text);
  out.setFd(1);
  ::close(p[0]);
  ::close(p[1]);
}

// Reads everything left in fd.
std::string drain(int fd) {
  std::string got;
  char buf[1 << 16];
  for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(r));
  return got;
}

// Pages handed to a pipe are the pipe's: filling the same GivenPages again, before the reader
// has read anything, must not change what the reader gets. Buffered output keeps its order.
TEST(OutPipe, GivenPagesReachTheReaderAsTheyWereGiven) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  kit::Out& out = kit::Out::get();
  out.setFd(p[1]);
  ASSERT_TRUE(out.takesPages());
  std::string first(300 << 10, 'a'), second(200 << 10, 'b');  // 500 KB: the pipe holds both
  kit::GivenPages pages;
  out.write("head\n");
  pages.fill(first);
  out.give(pages);
  pages.fill(second);  // the same mapping, its pages let go first
  out.give(pages);
  pages.fill(std::string(300 << 10, 'c'));  // never given: must not reach the reader
  out.write("tail\n");
  out.flush();
  out.setFd(1);
  ::close(p[1]);
  EXPECT_TRUE(drain(p[0]) == "head\n" + first + second + "tail\n");
  ::close(p[0]);
}

// A piece made in parts grows past the room it started with, its bytes kept; the next piece
// starts empty.
TEST(OutPipe, GivenPagesGrowAsAPieceIsMade) {
  kit::GivenPages pages;
  pages.start(10);
  std::string want;
  for (char c : {'a', 'b', 'c'}) {
    std::string part(5000, c);
    pages.append(part);
    want += part;
  }
  pages.append(std::string(3 << 20, 'd'));  // past a large page
  want += std::string(3 << 20, 'd');
  EXPECT_TRUE(pages.view() == want);
  pages.start(100);
  EXPECT_TRUE(pages.view().empty());
  pages.append("e");
  EXPECT_EQ(pages.view(), "e");
}

// Standard output that is not a pipe takes given pages as any output.
TEST(OutPipe, GivenPagesToAFileAreWritten) {
  FILE* f = std::tmpfile();
  int fd = ::dup(fileno(f));
  std::fclose(f);
  kit::Out& out = kit::Out::get();
  out.setFd(fd);
  EXPECT_FALSE(out.takesPages());
  kit::GivenPages pages;
  pages.fill("given\n");
  out.write("written\n");
  out.give(pages);
  out.flush();
  out.setFd(1);
  ::lseek(fd, 0, SEEK_SET);
  EXPECT_EQ(drain(fd), "written\ngiven\n");
  ::close(fd);
}

}  // namespace
