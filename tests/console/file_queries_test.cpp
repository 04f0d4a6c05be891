// The file queries the screens make through the console, over the drive table it read once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/fakes.h"

namespace {

namespace fs = std::filesystem;
using qxtest::Harness;

struct QueryDrive : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    char tmpl[] = "/tmp/qx-queryXXXXXX";
    dir = mkdtemp(tmpl);
    setenv("QUARLEX_DRIVE_B", dir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QUARLEX_DRIVE_B");
    fs::remove_all(dir);
  }
};

// The table is the one read when the console was made: a later change of the environment does
// not move a drive under a running program.
TEST_F(QueryDrive, DrivesAreReadOnceAtTheStart) {
  std::ofstream(dir / "NOTE.TXT") << "x";
  Harness h;
  unsetenv("QUARLEX_DRIVE_B");
  EXPECT_TRUE(h.con.driveSetUp('B'));
  EXPECT_FALSE(h.con.driveSetUp('A'));
  ASSERT_TRUE(h.con.fileStamp("B:NOTE.TXT"));
  EXPECT_EQ(h.con.fileStamp("B:NOTE.TXT")->size, 1u);
  EXPECT_EQ(h.con.findFiles("B:*.TXT").entries.size(), 1u);
  EXPECT_NO_THROW(h.con.listFiles("B:NOTE.TXT"));
}

TEST_F(QueryDrive, StampsOnlyRegularFiles) {
  fs::create_directory(dir / "SUB");
  std::ofstream(dir / "A.TXT") << "abc";
  Harness h;
  EXPECT_FALSE(h.con.fileStamp("B:SUB"));
  EXPECT_FALSE(h.con.fileStamp("B:MISSING.TXT"));
  EXPECT_FALSE(h.con.fileStamp("Q:A.TXT"));
  auto before = h.con.fileStamp("B:a.txt");  // DOS names ignore case
  ASSERT_TRUE(before);
  EXPECT_EQ(before->size, 3u);
  std::ofstream(dir / "A.TXT", std::ios::app) << "d";
  EXPECT_EQ(h.con.fileStamp("B:A.TXT")->size, 4u);
}

// Two names, a link or a case variant, of one file are the same file; two files are not.
TEST_F(QueryDrive, SameFileThroughLinksAndCase) {
  std::ofstream(dir / "TEXT.TXT") << "a";
  std::ofstream(dir / "OTHER.TXT") << "a";
  fs::create_hard_link(dir / "TEXT.TXT", dir / "LINK.TXT");
  Harness h;
  EXPECT_TRUE(h.con.sameFile("B:TEXT.TXT", "b:\\text.txt"));
  EXPECT_TRUE(h.con.sameFile("B:TEXT.TXT", "B:LINK.TXT"));
  EXPECT_FALSE(h.con.sameFile("B:TEXT.TXT", "B:OTHER.TXT"));
  EXPECT_FALSE(h.con.sameFile("B:TEXT.TXT", "B:NEW.TXT"));
  EXPECT_FALSE(h.con.sameFile("", "B:TEXT.TXT"));
}

}  // namespace
