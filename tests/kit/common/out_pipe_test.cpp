// Standard output into a pipe: the pipe is enlarged so that the tool can write well ahead of a
// slow reader, and what was written arrives whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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

}  // namespace
