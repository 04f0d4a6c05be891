// The kit's program frame: DOS-style arguments, the error line and file names through dosfs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "kit/common/tool.h"

namespace {

kit::Args parse(std::vector<std::string> words) {
  std::vector<char*> argv{const_cast<char*>("tool")};
  for (auto& w : words) argv.push_back(w.data());
  return kit::parseArgs(static_cast<int>(argv.size()), argv.data());
}

TEST(Args, SwitchesGluedAnyCaseAndWords) {
  kit::Args a = parse({"/n/P", "file.txt", "/a/e/w/k/l1/o", "-r", "--", "/home/x"});
  EXPECT_EQ(a.switches, (std::vector<std::string>{"N", "P", "A", "E", "W", "K", "L1", "O"}));
  EXPECT_EQ(a.words, (std::vector<std::string>{"file.txt", "-r", "/home/x"}));
  EXPECT_TRUE(a.has("l1"));
  EXPECT_FALSE(a.has("X"));
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("kit-tool-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "Texts");
    std::ofstream(dir_ / "Texts" / "novel.txt") << "x\n";
    std::ofstream(dir_ / "Texts" / "other.txt") << "y\n";
    ::setenv("QUARLEX_DRIVE_A", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QUARLEX_DRIVE_A");
    std::filesystem::remove_all(dir_);
  }
  std::string failure(const std::string& name) {
    try {
      ::close(kit::openInput(name));
    } catch (const kit::Failure& f) {
      return f.subject + ": " + f.what();
    }
    return "";
  }
  std::filesystem::path dir_;
};

TEST_F(Files, OpensDosNamesAndNamesEachFailure) {
  EXPECT_EQ(failure("A:\\TEXTS\\NOVEL.TXT"), "");
  EXPECT_EQ(failure("a:/texts/Novel.Txt"), "");
  EXPECT_EQ(failure("A:\\TEXTS\\GONE.TXT"), "A:\\TEXTS\\GONE.TXT: file not found");
  EXPECT_EQ(failure("A:\\NONE\\NOVEL.TXT"), "A:\\NONE\\NOVEL.TXT: path not found");
  EXPECT_EQ(failure("Q:NOVEL.TXT"), "Q:NOVEL.TXT: invalid drive specification");
  EXPECT_EQ(failure("A:\\TEXTS"), "A:\\TEXTS: is a directory");
}

TEST_F(Files, AnExistingHostPathIsANameNotSwitches) {
  std::string path = (dir_ / "Texts" / "novel.txt").string();
  kit::Args a = parse({"/F", path, "/no/such/file"});
  EXPECT_EQ(a.words, (std::vector<std::string>{path}));
  EXPECT_EQ(a.switches, (std::vector<std::string>{"F", "NO", "SUCH", "FILE"}));
}

TEST_F(Files, WildcardsGiveEveryMatchingFile) {
  EXPECT_EQ(kit::inputFiles("A:\\TEXTS\\*.TXT").size(), 2u);
  EXPECT_EQ(kit::inputFiles("A:\\TEXTS\\N*.*").size(), 1u);
  EXPECT_THROW(kit::inputFiles("A:\\TEXTS\\*.DOC"), kit::Failure);
  EXPECT_EQ(kit::outputPath("A:\\TEXTS\\NEW.NDX"), (dir_ / "Texts" / "NEW.NDX").string());
}

}  // namespace
