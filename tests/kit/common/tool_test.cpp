// The kit's program frame: DOS-style arguments, the error line and file names through dosfs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "kit/common/mem_fd.h"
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

namespace {

// Runs kit::run with standard output and error caught in memory files.
struct Ran {
  int status;
  std::string out, err;
};

std::string drain(int fd) {
  std::string s(static_cast<size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(::pread(fd, s.data(), s.size(), 0), static_cast<ssize_t>(s.size()));
  ::close(fd);
  return s;
}

Ran runTool(std::vector<std::string> words, const std::function<int(const kit::Args&)>& body) {
  static const kit::ToolInfo info = {"tool", "does things", "Usage: TOOL file\n"};
  std::vector<char*> argv{const_cast<char*>("tool")};
  for (auto& w : words) argv.push_back(w.data());
  int out = memFd(""), err = memFd("");
  int savedOut = ::dup(1), savedErr = ::dup(2);
  ::dup2(out, 1), ::dup2(err, 2);
  kit::Out::get().setFd(1);  // looked at afresh, as a program's first write does
  int status = kit::run(info, static_cast<int>(argv.size()), argv.data(), body);
  ::dup2(savedOut, 1), ::dup2(savedErr, 2);
  ::close(savedOut), ::close(savedErr);
  return {status, drain(out), drain(err)};
}

TEST(Run, FailuresAreOneLineAndLeaveStandardOutputEmpty) {
  auto fails = [](const kit::Args&) -> int {
    kit::Out::get().write("half-made output\n");
    throw kit::Failure("NOVEL.TXT", "file not found");
  };
  Ran r = runTool({"/X"}, fails);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tool: NOVEL.TXT: file not found\n");

  r = runTool({}, [](const kit::Args&) -> int { kit::usageError("one file name expected"); });
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tool: one file name expected (try 'tool --help')\n");

  r = runTool({}, [](const kit::Args&) -> int { throw std::runtime_error("odd"); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tool: odd\n");
}

// A name in a message is shown as typed unless it holds bytes that would act on the terminal
// (C0 and C1 controls, DEL) or are not UTF-8: then quoted as coreutils quotes it.
TEST(ShownName, ControlsAndBytesThatAreNotUtf8AreQuoted) {
  struct {
    std::string name, shown;
  } cases[] = {
      {"NOVEL.TXT", "NOVEL.TXT"},
      {"café ünïcode.txt", "café ünïcode.txt"},
      {"a\x1b[2Jb", "'a'$'\\033''[2Jb'"},
      {"tab\there", "'tab'$'\\t''here'"},
      {"del\x7f", "'del'$'\\177'"},
      {"c1\xc2\x9b"
       "31m",
       "'c1'$'\\302\\233''31m'"},  // an eight-bit CSI
      {"nel\xc2\x85", "'nel'$'\\302\\205'"},
      {"nbsp\xc2\xa0ok", "nbsp\xc2\xa0ok"},
      {"caf\xe9", "'caf'$'\\351'"},
      {"it's\x01", "'it'\\''s'$'\\001'"},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::shownName(c.name), c.shown) << c.name;
}

// A failing tool takes what it wrote out of the regular file its output goes to; from a file it
// appends to, never what another program appended after it.
TEST(Run, AFailureTakesItsOwnOutputOutOfTheFileButNoOneElses) {
  char path[] = "/tmp/kit-tool-test-XXXXXX";
  int made = ::mkstemp(path);
  ASSERT_GE(made, 0);
  ::close(made);
  const std::string ours(1 << 20, 'x');  // more than the buffer: written before the failure
  struct {
    int flags;
    bool another;
    std::string after;
  } cases[] = {
      {O_WRONLY | O_APPEND, false, "old\n"},
      {O_WRONLY | O_APPEND, true, "old\n" + ours + "another\n"},
      {O_WRONLY | O_TRUNC, false, ""},
  };
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::binary) << "old\n";
    int fd = ::open(path, c.flags);
    ASSERT_GE(fd, 0);
    auto fails = [&](const kit::Args&) -> int {
      kit::Out::get().write(ours);
      if (c.another) std::ofstream(path, std::ios::binary | std::ios::app) << "another\n";
      throw kit::Failure("standard output", "write error: no space left on device");
    };
    int savedOut = ::dup(1);
    ::dup2(fd, 1);
    kit::Out::get().setFd(1);
    static const kit::ToolInfo info = {"tool", "does things", "Usage: TOOL\n"};
    char* argv[] = {const_cast<char*>("tool"), nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(kit::run(info, 1, argv, fails), 1);
    testing::internal::GetCapturedStderr();
    ::dup2(savedOut, 1), ::close(savedOut), ::close(fd);
    kit::Out::get().setFd(1);
    std::ifstream in(path, std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(after == c.after) << "flags " << c.flags << ", another " << c.another << ": "
                                  << after.size() << " bytes";
  }
  ::unlink(path);
}

TEST(Run, HelpVersionAndOutputOnSuccess) {
  auto body = [](const kit::Args& a) {
    kit::Out::get().write("words " + std::to_string(a.words.size()) + "\n");
    return 0;
  };
  EXPECT_EQ(runTool({"--help"}, body).out, "Usage: TOOL file\n");
  EXPECT_EQ(runTool({"--version"}, body).out, std::string("tool ") + QX_VERSION + "\n");
  Ran r = runTool({"a", "b"}, body);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "words 2\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
