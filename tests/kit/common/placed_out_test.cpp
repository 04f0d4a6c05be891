// Standard output written in place by several threads: the pieces end up in the order of their
// places whatever order they are put in, after what was written before, appends keep the old
// text, a failure or an interruption leaves nothing half-made, and a full disk is an error, not
// a fault.
#include "kit/common/placed_out.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/common/mem_fd.h"
#include "kit/common/tool.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class PlacedOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("placed-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (mounted_) ::umount(dir_.c_str());
    fs::remove_all(dir_);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
  bool mounted_ = false;
};

// Pieces of varied sizes, some larger than the space reserved ahead at first (1 MB), one empty.
std::vector<std::string> pieces() {
  std::vector<std::string> p;
  constexpr size_t kMB = size_t(1) << 20;
  const size_t sizes[] = {10, 16 * kMB - 5, 3, 16 * kMB + 7, 0, 4096, 1};
  for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i)
    p.emplace_back(sizes[i], static_cast<char>('a' + i));
  return p;
}

TEST_F(PlacedOutTest, PiecesPutInAnyOrderFromManyThreadsLandInTheirPlaces) {
  const std::vector<std::string> p = pieces();
  std::string want = "HEADER\n";
  for (const auto& s : p) want += s;
  want += "after\n";
  {
    StdoutTo out(path("out.txt"), O_WRONLY | O_CREAT | O_TRUNC);
    kit::Out::get().write("HEADER\n");  // still in Out's buffer when the placed output opens
    auto placed = kit::PlacedOut::open();
    ASSERT_TRUE(placed);
    std::vector<size_t> at;
    for (const auto& s : p) at.push_back(placed->reserve(s.size()));
    std::vector<std::thread> threads;
    for (size_t i = p.size(); i-- > 0;) threads.emplace_back([&, i] { placed->put(at[i], p[i]); });
    for (auto& t : threads) t.join();
    placed->finish();
    kit::Out::get().write("after\n");  // standard output goes on after the placed bytes
    kit::Out::get().flush();
  }
  EXPECT_TRUE(contents(path("out.txt")) == want);
}

TEST_F(PlacedOutTest, WorkersPlaceTheirPiecesInTurnAndAnAppendKeepsTheOldText) {
  std::ofstream(path("log.txt")) << "old text\n";
  std::vector<std::string> p;
  for (int i = 0; i < 200; ++i)
    p.push_back(std::string(1000 + 37 * i, static_cast<char>('A' + i % 26)));
  {
    StdoutTo out(path("log.txt"), O_WRONLY | O_APPEND);
    auto placed = kit::PlacedOut::open();
    ASSERT_TRUE(placed);
    std::vector<std::thread> threads;
    for (size_t i = p.size(); i-- > 0;)  // started last first: each waits for its turn
      threads.emplace_back([&, i] { placed->put(placed->reserveInTurn(i, p[i].size()), p[i]); });
    for (auto& t : threads) t.join();
    placed->finish();
  }
  std::string want = "old text\n";
  for (const auto& s : p) want += s;
  EXPECT_TRUE(contents(path("log.txt")) == want);
}

TEST_F(PlacedOutTest, AFailureBeforeTheFinishLeavesNothingHalfMade) {
  {
    StdoutTo out(path("out.txt"), O_WRONLY | O_CREAT | O_TRUNC);
    auto placed = kit::PlacedOut::open();
    ASSERT_TRUE(placed);
    placed->put(placed->reserve(5), "12345");
    placed->reserve(100);  // never put: the tool failed
  }
  EXPECT_EQ(fs::file_size(path("out.txt")), 0u);
}

TEST_F(PlacedOutTest, AnInterruptedRunCutsTheFileBackToItsOldText) {
  std::ofstream(path("log.txt")) << "old text\n";
  pid_t child = ::fork();
  if (child == 0) {
    StdoutTo out(path("log.txt"), O_WRONLY | O_APPEND);
    auto placed = kit::PlacedOut::open();
    if (!placed) ::_exit(3);
    placed->put(placed->reserve(5), "12345");
    placed->reserve(100 << 10);  // never filled in: the run is killed first
    ::raise(SIGTERM);
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(contents(path("log.txt")), "old text\n");
}

TEST_F(PlacedOutTest, OnlyARegularFileIsPlaced) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  std::fflush(stdout);
  int saved = ::dup(1);
  ::dup2(p[1], 1);
  EXPECT_FALSE(kit::PlacedOut::open());
  ::dup2(saved, 1);
  ::close(saved);
  ::close(p[0]);
  ::close(p[1]);
  StdoutTo out("/dev/null", O_WRONLY);
  EXPECT_FALSE(kit::PlacedOut::open());
}

TEST_F(PlacedOutTest, AFullDiskIsAWriteError) {
  if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "no tmpfs may be mounted here";
  mounted_ = true;
  StdoutTo out(path("out.txt"), O_WRONLY | O_CREAT | O_TRUNC);
  auto placed = kit::PlacedOut::open();
  ASSERT_TRUE(placed);
  placed->put(placed->reserve(100 << 10), std::string(100 << 10, 'x'));  // what fits is written
  try {
    placed->reserve(4 << 20);
    FAIL() << "4 MB were reserved on a 1 MB disk";
  } catch (const kit::Failure& f) {
    EXPECT_EQ(f.subject, "standard output");
    EXPECT_STREQ(f.what(), "write error: no space left on device");
  }
}

}  // namespace
