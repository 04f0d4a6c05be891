// Directory listings and the report file, on a temporary drive B:.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/fakes.h"

namespace {

namespace fs = std::filesystem;
using qxtest::Harness;

// Points drive B: at a fresh temporary directory. The console reads its drive table when it is
// made, so a test must create its Harness after SetUp has set the variable.
struct DriveB : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/qx-listXXXXXX";
    dir = mkdtemp(tmpl);
    setenv("QUARLEX_DRIVE_B", dir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QUARLEX_DRIVE_B");
    fs::remove_all(dir);
  }
  void file(const std::string& name, const std::string& text = "x") {
    std::ofstream(dir / name) << text;
  }
  // Turns the exception into a number that can be compared; 0 means the listing finished without a
  // Failure.
  int failureOf(Harness& h, const std::string& spec) {
    try {
      h.con.listFiles(spec);
    } catch (const console::Failure& f) {
      return f.number;
    }
    return 0;
  }
};

// A cell is 18 columns wide, so four cells fill columns 1 to 72. Five files and one directory make
// six cells: four on row 18 and two on row 19, which puts the free space on row 20.
TEST_F(DriveB, ListsCellsFourToARowThenFreeSpace) {
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt", "readme"}) file(n);
  fs::create_directory(dir / "sub");
  Harness h;
  h.con.moveCursor(17, 5);
  EXPECT_EQ(failureOf(h, "B:"), 0);
  // A line end first, then cells from column 1 of row 18.
  EXPECT_EQ(h.text(18, 1, 72),
            "A       .TXT      B       .TXT      C       .TXT      D       .TXT      ");
  EXPECT_EQ(h.text(19, 1, 36), "README            SUB         <DIR> ");
  std::string free = h.row(20);
  EXPECT_EQ(free[0], ' ');
  EXPECT_NE(free.find(" Bytes free"), std::string::npos) << free;
  EXPECT_EQ(h.con.screen().cursorRow, 21);
}

TEST_F(DriveB, WildcardsAndCaseOfNames) {
  file("Novel.TXT");
  file("other.doc");
  Harness h;
  h.con.moveCursor(1, 1);
  EXPECT_EQ(failureOf(h, "b:\\*.txt"), 0);
  EXPECT_EQ(h.text(2, 1, 18), "NOVEL   .TXT      ");
  // The second cell must stay blank, which shows that OTHER.DOC was not listed.
  EXPECT_EQ(h.text(2, 19, 18), std::string(18, ' '));
}

TEST_F(DriveB, NoMatchWritesOneLineEndThenFails) {
  Harness h;
  h.con.moveCursor(17, 5);
  EXPECT_EQ(failureOf(h, "B:\\NOTHERE.TXT"), 53);
  EXPECT_EQ(h.con.screen().cursorRow, 18);
  EXPECT_EQ(h.row(18), std::string(80, ' '));
  EXPECT_EQ(failureOf(h, "D:\\X.TXT"), 53);         // a drive that is not set
  EXPECT_EQ(failureOf(h, "B:\\NODIR\\X.TXT"), 76);  // a directory that does not exist
}

TEST_F(DriveB, ReportFileIsCreatedOrEmptiedWithCrLf) {
  // The old text is longer than the new report, so a file that was overwritten without being
  // emptied would show a leftover tail.
  file("OUT.TXT", "old contents that must go\r\n");
  Harness h;
  h.con.writeReport("b:\\out.txt", {"HEADER", ""});
  std::ifstream in(dir / "OUT.TXT", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "HEADER\r\n\r\n");
  auto failure = [&](const std::string& name) {
    try {
      h.con.writeReport(name, {"x"});
    } catch (const console::Failure& f) {
      return f.number;
    }
    return 0;
  };
  EXPECT_EQ(failure(""), 64);
  EXPECT_EQ(failure("B:\\NODIR\\OUT.TXT"), 76);
  EXPECT_EQ(failure("D:OUT.TXT"), 68);
}

}  // namespace
