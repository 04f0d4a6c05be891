// Faults from outside a line: a signal at any moment while writers run, resource limits, two
// writers at once and write errors. Each case reads every file back afterwards: each is as it
// was or complete, no temporary file is left, and a failure is told in one message with a
// non-zero status.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

#include "doscmd/io.h"
#include "doscmd/shell.h"
#include "program_harness.h"

namespace {

// Lines of varied length and order, so that sorting them takes a while and each output differs.
std::string manyLines(size_t count) {
  std::mt19937 random(27);
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += "line " + std::to_string(random() % 1000000) + " of the text ";
    text.append(random() % 40, static_cast<char>('a' + i % 26));
    text += '\n';
  }
  return text;
}

std::string upperCased(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The lines in SORT's order: by their bytes without regard to case, equal ones as they came.
std::string sorted(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> lines;  // (the key, the line)
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.emplace_back(upperCased(l), l);
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [key, line] : lines) out += line + "\n";
  return out;
}

// The process a trial forked ended by SIGTERM, and the file holds its old bytes.
void expectEndedByTheSignalWithOldBytes(pid_t pid, const std::string& path, int trial) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  std::ifstream f(path, std::ios::binary);
  std::stringstream got;
  got << f.rdbuf();
  EXPECT_EQ(got.str(), "old\n") << "trial " << trial << ": " << got.str().size() << " bytes";
}

class DoscmdFaults : public DoscmdSafety {
 protected:
  // Whether a process of the group is running (a zombie no longer writes).
  static bool groupRuns(pid_t group) {
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::ifstream f(e.path() / "stat");
      std::string stat;
      if (!std::getline(f, stat) || stat.rfind(')') == std::string::npos) continue;
      std::istringstream rest(stat.substr(stat.rfind(')') + 2));
      char state = 0;
      pid_t ppid = 0, pgrp = 0;
      if (rest >> state >> ppid >> pgrp && pgrp == group && state != 'Z') return true;
    }
    return false;
  }

  // Waits until no process of the group a test started runs (a program the line ran may outlive
  // the processor), at most ten seconds.
  static void awaitGroup(pid_t group) {
    for (int i = 0; i < 1000 && groupRuns(group); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // Waits until the files of the folder but BIG.TXT (the output, its temporary) hold more than
  // `above` bytes, at most `limit`.
  void awaitOutput(uintmax_t above, std::chrono::steady_clock::duration limit) const {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      uintmax_t size = 0;
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(root_))
        if (e.path().filename() != "BIG.TXT") size += fs::file_size(e.path(), ec);
      if (size > above) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  // Runs the line with its output going nowhere and its descriptors and limits set in the child.
  Outcome limited(const std::string& line, const std::function<void()>& limits) {
    int in = memFile(""), out = memFile(""), err = memFile("");
    pid_t pid = start(line, in, out, err, false, [&] {
      ::close_range(3, ~0U, 0);
      limits();
    });
    int status = wait(pid);
    ::close(in);
    return {status, contents(out), contents(err)};
  }
};

TEST_F(DoscmdFaults, SignalsWhileWritersRunLeaveEachFileWholeOrAsItWas) {
  const std::string text = manyLines(100000), old = "old\n", inOrder = sorted(text);
  struct {
    const char* line;
    int sig;
    bool groupToo;         // the signal goes to the line's programs as well as the processor
    std::string complete;  // OUT.TXT after the line has run to its end
  } cases[] = {
      // SORT's writer threads append in place.
      {"SORT < BIG.TXT >> OUT.TXT", SIGTERM, true, old + inOrder},
      // A program the processor started writes on after the processor alone is signalled.
      {"FILTRA UC.TBL < BIG.TXT >> OUT.TXT", SIGHUP, false, old + upperCased(text)},
      // A stage forked for an internal command, with threads of its own.
      {"TYPE BIG.TXT | SORT >> OUT.TXT", SIGTERM, false, old + inOrder},
      {"SORT < BIG.TXT > OUT.TXT", SIGHUP, true, inOrder},
      // XCOPY writes through a temporary file too.
      {"XCOPY /Y BIG.TXT OUT.TXT", SIGTERM, true, text},
  };
  for (const auto& c : cases) {
    put({{"BIG.TXT", text}, {"OUT.TXT", old}});
    auto began = std::chrono::steady_clock::now();
    Outcome whole = doscmd(c.line);
    auto took = std::chrono::steady_clock::now() - began;
    ASSERT_EQ(whole.status, 0) << c.line << whole.err;
    ASSERT_TRUE(snapshot() == (Files{{"BIG.TXT", text}, {"OUT.TXT", c.complete}})) << c.line;
    // Signals at moments spread over the time the line takes, and (k = 0) as soon as the
    // output has begun to grow, while the writers are at work.
    for (int k = 0; k <= 3; ++k) {
      put({{"BIG.TXT", text}, {"OUT.TXT", old}});
      int in = memFile(""), out = memFile(""), err = memFile("");
      pid_t pid = start(c.line, in, out, err);
      if (k == 0)
        awaitOutput(old.size(), took * 2);
      else
        std::this_thread::sleep_for(took * k / 4);
      ::kill(c.groupToo ? -pid : pid, c.sig);
      int status = wait(pid);
      awaitGroup(pid);
      ::close(in);
      ::close(out);
      ::close(err);
      Files after = snapshot();
      std::string got = after["OUT.TXT"];
      EXPECT_TRUE(got == old || got == c.complete)
          << c.line << " signal at " << k << "/4: " << got.size() << " bytes, "
          << std::count(got.begin(), got.end(), '\0') << " NULs";
      EXPECT_EQ(after.size(), 2u) << c.line << ": a temporary file is left";
      EXPECT_TRUE(status == 0 || status == 128 + c.sig) << c.line << " " << status;
    }
  }
}

TEST(DoscmdEndingSignal, StopsTheProcessorsOwnWritersBeforeItCutsBack) {
  // A thread of the processor appends without pause when the signal comes; whichever moment
  // its writes meet, the file is cut back to its old bytes and stays so.
  char tmpl[] = "/tmp/doscmd-ending-XXXXXX";
  std::string dir = mkdtemp(tmpl), path = dir + "/LOG.TXT";
  for (int trial = 0; trial < 5; ++trial) {
    std::ofstream(path, std::ios::binary) << "old\n";
    pid_t pid = ::fork();
    if (pid == 0) {
      doscmd::SafeFile file;
      if (file.open(path, true, 0644) != doscmd::SafeFile::Refusal::None) _exit(2);
      std::atomic<bool> writing{false};
      std::thread writer([&] {
        std::string block(1 << 16, 'x');
        for (;;) {
          if (::write(file.fd(), block.data(), block.size()) > 0) writing = true;
        }
      });
      while (!writing) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(trial));
      ::raise(SIGTERM);
      _exit(3);  // not reached: the signal ends the process
    }
    expectEndedByTheSignalWithOldBytes(pid, path, trial);
  }
  fs::remove_all(dir);
}

TEST(DoscmdEndingSignal, StopsAStageBornAsTheSignalComes) {
  // The new stage signals the processor at once, then (unless stopped) appends to the file: the
  // processor must count it among the line's programs before it handles the signal (also after
  // many stages have come and gone). The pipe's end is seen when both processes have gone.
  char tmpl[] = "/tmp/doscmd-ending-XXXXXX";
  std::string dir = mkdtemp(tmpl), path = dir + "/LOG.TXT";
  for (int trial = 0; trial < 20; ++trial) {
    std::ofstream(path, std::ios::binary) << "old\n";
    int gone[2];
    ASSERT_EQ(::pipe(gone), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gone[0]);
      for (int i = 0; i < (trial % 5 == 0 ? 100 : 0); ++i)
        if (pid_t stage = doscmd::forkStage(); stage == 0)
          _exit(0);
        else
          doscmd::reapStage(stage);
      doscmd::SafeFile file;
      if (file.open(path, true, 0644) != doscmd::SafeFile::Refusal::None) _exit(2);
      if (doscmd::forkStage() == 0) {
        ::kill(::getppid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        if (fd >= 0 && ::write(fd, "late\n", 5) != 5) _exit(4);
        _exit(0);
      }
      std::this_thread::sleep_for(std::chrono::seconds(5));
      _exit(3);  // not reached: the signal ends the process
    }
    ::close(gone[1]);
    char c;
    while (::read(gone[0], &c, 1) > 0) {
    }
    ::close(gone[0]);
    expectEndedByTheSignalWithOldBytes(pid, path, trial);
  }
  fs::remove_all(dir);
}

TEST_F(DoscmdFaults, LimitsAreToldAndKeepTheFiles) {
  // Over 1 MB, so that the kit's tools map it and cut it into blocks for their workers.
  const std::string text = manyLines(40000), old = "old\n";
  struct {
    const char* line;
    int resource;
    std::vector<rlim_t> limits;  // tried one after another
    const char* err;             // what a failure says
    std::string complete;        // OUT.TXT when the line could run
  } cases[] = {
      // Too few descriptors: the line does not run, or runs whole (never on the wrong input).
      {"ORDNA < MID.TXT > OUT.TXT",
       RLIMIT_NOFILE,
       {4, 5, 6, 7},
       "Too many open files",
       sorted(text)},
      // (not 6 here: with six the sanitizers of the test build want more than the processor)
      {"SORT < MID.TXT > OUT.TXT", RLIMIT_NOFILE, {4, 5}, "Too many open files", sorted(text)},
      {"TYPE MID.TXT | SORT >> OUT.TXT",
       RLIMIT_NOFILE,
       {4, 5, 6, 7},
       "Too many open files",
       old + sorted(text)},
      // Past the file-size limit is a full disk.
      {"TYPE MID.TXT > OUT.TXT", RLIMIT_FSIZE, {65536}, "Insufficient disk space", ""},
      {"SORT < MID.TXT >> OUT.TXT", RLIMIT_FSIZE, {65536}, "Insufficient disk space", ""},
      {"COPY /Y MID.TXT OUT.TXT", RLIMIT_FSIZE, {65536}, "Insufficient disk space", ""},
      {"XCOPY /Y MID.TXT OUT.TXT", RLIMIT_FSIZE, {65536}, "Insufficient disk space", ""},
      {"FIND \"line\" MID.TXT > OUT.TXT", RLIMIT_FSIZE, {65536}, "Insufficient disk space", ""},
      {"TYPE MID.TXT | SORT > OUT.TXT", RLIMIT_FSIZE, {65536}, "Insufficient disk space", ""},
      // The kit's tools: the workers stop at the write error (none reads the text after it has
      // gone), one message; the smaller outputs meet a smaller limit (one the message fits).
      {"ORDNA < MID.TXT > OUT.TXT",
       RLIMIT_FSIZE,
       {65536},
       "ordna: standard output: write error",
       ""},
      {"FILTRA UC.TBL < MID.TXT >> OUT.TXT",
       RLIMIT_FSIZE,
       {65536},
       "filtra: standard output: write error",
       ""},
      {"RANKIX /I MID.TXT >> OUT.TXT",
       RLIMIT_FSIZE,
       {65536},
       "rankix: standard output: write error",
       ""},
      {"RANKIX /F MID.TXT > OUT.TXT",
       RLIMIT_FSIZE,
       {65536},
       "rankix: standard output: write error",
       ""},
      {"FOLIOX /N MID.TXT >> OUT.TXT",
       RLIMIT_FSIZE,
       {65536},
       "foliox: standard output: write error",
       ""},
      {"NUMBRA /A MID.TXT >> OUT.TXT",
       RLIMIT_FSIZE,
       {64},
       "numbra: standard output: write error",
       ""},
      {"KARTO MID.TXT >> OUT.TXT", RLIMIT_FSIZE, {64}, "karto: standard output: write error", ""},
      {"SKIVER MID.TXT 100000", RLIMIT_FSIZE, {65536}, "skiver: ", ""},
  };
  for (const auto& c : cases) {
    bool anyFailed = false;
    for (rlim_t limit : c.limits) {
      put({{"MID.TXT", text}, {"OUT.TXT", old}});
      Outcome r = limited(c.line, [&] {
        rlimit lim{limit, limit};
        ::setrlimit(c.resource, &lim);
      });
      std::string name = std::string(c.line) + " at " + std::to_string(limit);
      Files after = snapshot();
      EXPECT_EQ(after.size(), 2u) << name << ": a temporary file is left";
      EXPECT_EQ(after["MID.TXT"], text) << name;
      if (r.status == 0) {
        EXPECT_EQ(after["OUT.TXT"], c.complete) << name;
        continue;
      }
      anyFailed = true;
      EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err) << name << "\n" << r.err;
      EXPECT_EQ(after["OUT.TXT"], old) << name;
    }
    EXPECT_TRUE(anyFailed) << c.line << ": no limit tried made it fail";
  }
}

TEST_F(DoscmdFaults, AppendersAtOnceKeepEveryLine) {
  // Four batch files append fifty lines each to one log at the same time; after each, a line
  // that fails without writing puts the log back, which must not take another's line.
  Files files;
  for (int w = 1; w <= 4; ++w) {
    std::string batch = "@ECHO OFF\r\n";
    for (int n = 1; n <= 50; ++n)
      batch += "ECHO writer " + std::to_string(w) + " line " + std::to_string(n) +
               ">> LOG.TXT\r\nFIND \"x\" NOSUCH.TXT >> LOG.TXT\r\n";
    files["W" + std::to_string(w) + ".BAT"] = batch;
  }
  put(files);
  std::vector<pid_t> pids;
  std::vector<int> fds;
  for (int w = 1; w <= 4; ++w) {
    int in = memFile(""), out = memFile(""), err = memFile("");
    fds.insert(fds.end(), {in, out, err});
    pids.push_back(start("W" + std::to_string(w), in, out, err));
  }
  for (pid_t pid : pids) EXPECT_EQ(wait(pid), 2);  // the last line's FIND found no file
  for (int fd : fds) ::close(fd);
  std::multiset<std::string> lines;
  std::istringstream log(snapshot()["LOG.TXT"]);
  for (std::string l; std::getline(log, l);) lines.insert(l);
  EXPECT_EQ(lines.size(), 200u);
  for (int w = 1; w <= 4; ++w)
    for (int n = 1; n <= 50; ++n)
      EXPECT_EQ(lines.count("writer " + std::to_string(w) + " line " + std::to_string(n)), 1u);
}

TEST_F(DoscmdFaults, AFailedAppendKeepsWhatOthersAppendedMeanwhile) {
  // STEP, a program, says it has started, writes its word if it has one, waits for GO.TXT and
  // fails (or the processor is signalled); meanwhile another writer appends "other" to the file.
  std::string bin = root_ + "-bin";
  fs::create_directories(bin);
  std::ofstream(bin + "/step") << "#!/bin/sh\n[ -z \"$1\" ] || echo \"$1\"\n: >STARTED\n"
                                  "while [ ! -e GO.TXT ]; do sleep 0.01; done\nexit 1\n";
  ::chmod((bin + "/step").c_str(), 0755);
  const std::string old = "old\n", mine = "mine\n", other = "other\n";
  struct {
    const char* line;
    bool otherAppends, signal;
    std::string after;  // LOG.TXT or NEW.TXT afterwards ("-": no such file)
    bool told;          // the line says its output is left in the file
  } cases[] = {
      // The line's own part stays when another's follows it; alone, it goes.
      {"STEP mine >> LOG.TXT", true, false, old + mine + other, true},
      {"STEP mine >> LOG.TXT", false, false, old, false},
      {"STEP mine >> NEW.TXT", true, false, mine + other, true},
      {"STEP mine >> NEW.TXT", false, false, "-", false},
      // A command that wrote nothing takes nothing back, not even the file it created.
      {"STEP | SORT >> LOG.TXT", true, false, old + other, false},
      {"STEP | SORT >> NEW.TXT", true, false, other, false},
      {"STEP | SORT >> NEW.TXT", false, false, "-", false},
      // A program that writes at offsets of its own: its part goes, as it always did.
      {"STEP mine | FILTRA UC.TBL >> LOG.TXT", false, false, old, false},
      // The same when a signal ends the processor.
      {"STEP mine >> LOG.TXT", true, true, old + mine + other, false},
      {"STEP mine >> LOG.TXT", false, true, old, false},
      {"STEP | SORT >> LOG.TXT", true, true, old + other, false},
  };
  for (const auto& c : cases) {
    put({{"LOG.TXT", old}});
    std::string target =
        std::string(c.line).find("NEW") != std::string::npos ? "NEW.TXT" : "LOG.TXT";
    int in = memFile(""), out = memFile(""), err = memFile("");
    pid_t pid = start(c.line, in, out, err, false,
                      [&] { ::setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1); });
    bool writes = std::string(c.line).find("mine >>") != std::string::npos;
    for (int i = 0; i < 1000 && !(fs::exists(root_ + "/STARTED") &&
                                  (!writes || snapshot()[target].find(mine) != std::string::npos));
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (c.otherAppends) {
      int fd = ::open((root_ + "/" + target).c_str(), O_WRONLY | O_APPEND);
      EXPECT_EQ(::write(fd, other.data(), other.size()), ssize_t(other.size())) << c.line;
      ::close(fd);
    }
    if (c.signal)
      ::kill(pid, SIGTERM);
    else
      std::ofstream(root_ + "/GO.TXT") << "";
    int status = wait(pid);
    awaitGroup(pid);
    Files after = snapshot();
    std::string got = after.count(target) ? after[target] : "-";
    std::string said = contents(err);
    EXPECT_EQ(got, c.after) << c.line << (c.otherAppends ? ", another appending" : "")
                            << (c.signal ? ", signalled" : "");
    EXPECT_NE(status, 0) << c.line;
    if (!c.signal) {
      EXPECT_EQ(said.find("another program appended") != std::string::npos, c.told)
          << c.line << ": " << said;
    }
    for (int fd : {in, out, err}) ::close(fd);
  }
  fs::remove_all(bin);
}

TEST_F(DoscmdFaults, AFailedCommandKeepsALineAppendedBetweenItsWrites) {
  // TYPE writes what it reads from a pipe in two pieces (past its 256 KiB buffer, then the
  // rest), another writer appends between them, and the line then fails on its second file.
  put({{"LOG.TXT", "old\n"}});
  ASSERT_EQ(::mkfifo((root_ + "/PIPE.TXT").c_str(), 0644), 0);
  int in = memFile(""), out = memFile(""), err = memFile("");
  pid_t pid = start("TYPE PIPE.TXT NOSUCH.TXT >> LOG.TXT", in, out, err);
  int pipe = ::open((root_ + "/PIPE.TXT").c_str(), O_WRONLY);
  ASSERT_GE(pipe, 0);
  const std::string first((300 << 10) - 1, 'x'), other = "other\n";
  EXPECT_EQ(::write(pipe, (first + "\n").data(), first.size() + 1), ssize_t(first.size() + 1));
  for (int i = 0; i < 1000 && fs::file_size(root_ + "/LOG.TXT") <= 4; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  int log = ::open((root_ + "/LOG.TXT").c_str(), O_WRONLY | O_APPEND);
  EXPECT_EQ(::write(log, other.data(), other.size()), ssize_t(other.size()));
  ::close(log);
  EXPECT_EQ(::write(pipe, "tail\n", 5), 5);
  ::close(pipe);
  EXPECT_NE(wait(pid), 0);
  std::string got = snapshot()["LOG.TXT"];
  EXPECT_EQ(got.rfind("old\n", 0), 0u);
  EXPECT_NE(got.find(other), std::string::npos) << got.size() << " bytes";
  EXPECT_NE(contents(err).find("another program appended"), std::string::npos) << contents(err);
  for (int fd : {in, out, err}) ::close(fd);
}

TEST_F(DoscmdFaults, WriteErrorsOnTheStandardOutputAreTold) {
  put({{"IN.TXT", "b\na\n"}});
  struct {
    const char* line;
    bool closed;  // standard output closed, else the full device
    const char* err;
  } cases[] = {
      {"DIR", false, "Insufficient disk space\n"},
      {"DIR", true, "Write fault error writing device CON\n"},
      {"TYPE IN.TXT | SORT", false, "Insufficient disk space\n"},
      {"ECHO done", true, "Write fault error writing device CON\n"},
      {"TYPE IN.TXT | SORT", true, "Write fault error writing device CON\n"},
  };
  for (const auto& c : cases) {
    int in = memFile(""), err = memFile("");
    int out = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(out, 0);
    pid_t pid = start(c.line, in, out, err, false, [&] {
      if (c.closed) ::close(1);
    });
    int status = wait(pid);
    ::close(in);
    ::close(out);
    EXPECT_NE(status, 0) << c.line;
    EXPECT_EQ(contents(err), c.err) << c.line << (c.closed ? " (closed)" : " (full)");
  }
  EXPECT_EQ(snapshot(), (Files{{"IN.TXT", "b\na\n"}}));
}

}  // namespace

namespace {

// A process's start time as /proc gives it (field 22 of its stat line).
std::string startTimeOf(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(f, stat);
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i) {
  }
  return field;
}

TEST_F(DoscmdFaults, TemporariesOfEndedRunsAreRemovedAndShownAsHidden) {
  pid_t gone = ::fork();  // a process that has ended: its temporaries are abandoned
  if (gone == 0) _exit(0);
  ASSERT_EQ(wait(gone), 0);
  std::string mine = std::to_string(::getpid()), start = startTimeOf(::getpid());
  const std::string abandoned = ".qx-" + std::to_string(gone) + "-1-AbCdEf",
                    reused = ".qx-" + mine + "-1-GhIjKl",  // a process id used again since
      running = ".qx-" + mine + "-" + start + "-MnOpQr", older = ".qx-StUvWx";
  put({{abandoned, "a"}, {reused, "b"}, {running, "c"}, {older, "d"}, {"NOTES.TXT", "n"}});
  // Hidden files show with DIR /A:H (and /A), not without.
  EXPECT_EQ(doscmd("DIR /B").out, "NOTES.TXT\n");
  Outcome hidden = doscmd("DIR /A:H /B");
  EXPECT_EQ(std::count(hidden.out.begin(), hidden.out.end(), '\n'), 4) << hidden.out;
  EXPECT_EQ(hidden.out.find("NOTES.TXT"), std::string::npos) << hidden.out;
  std::string all = doscmd("DIR /A /B").out;
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 5) << all;
  // A run writing into the folder removes the temporaries whose runs have ended, only those.
  EXPECT_EQ(doscmd("ECHO x> OUT.TXT").status, 0);
  EXPECT_EQ(snapshot(),
            (Files{{running, "c"}, {older, "d"}, {"NOTES.TXT", "n"}, {"OUT.TXT", "x\n"}}));
  // A hidden file is named by its short name as any other.
  std::string alias = doscmd("DIR /A:H /B").out;
  alias = alias.substr(0, alias.find('\n'));
  EXPECT_EQ(doscmd("DEL " + alias).status, 0) << alias;
  EXPECT_EQ(snapshot().size(), 3u);
}

TEST_F(DoscmdFaults, NewFilesGetTheUmasksModeAndMovesKeepTheirOwn) {
  put({{"SRC.TXT", "source\n"}, {"OLD.TXT", "old\n"}, {"SUB", "/"}});
  std::string src = root_ + "/SRC.TXT";
  ::chmod(src.c_str(), 04755);
  ::chmod((root_ + "/OLD.TXT").c_str(), 0604);
  auto modeOf = [&](const std::string& rel) {
    struct stat st {};
    ::stat((root_ + "/" + rel).c_str(), &st);
    return st.st_mode & 07777;
  };
  struct {
    const char* line;
    const char* file;
    mode_t mode;
  } cases[] = {
      {"COPY SRC.TXT NEW.TXT", "NEW.TXT", 0640},  // never the source's mode, set-id bits least
      {"XCOPY /Y SRC.TXT SUB\\", "SUB/SRC.TXT", 0640},
      {"TYPE SRC.TXT > OUT.TXT", "OUT.TXT", 0640},
      {"COPY /Y SRC.TXT OLD.TXT", "OLD.TXT", 0604},  // an existing file keeps its own
  };
  for (const auto& c : cases) {
    Outcome r = limited(c.line, [] { ::umask(027); });
    EXPECT_EQ(r.status, 0) << c.line << r.err;
    EXPECT_EQ(modeOf(c.file), c.mode) << c.line;
  }
  // MOVE to another file system copies: the file keeps its mode and times, as mv keeps them.
  if (!mountSmallDrive("size=1m")) GTEST_SKIP() << "no tmpfs may be mounted here";
  ::chmod(src.c_str(), 0754);
  timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, src.c_str(), times, 0);
  Outcome moved = limited("MOVE SRC.TXT B:\\", [] { ::umask(077); });
  EXPECT_EQ(moved.status, 0) << moved.out << moved.err;
  struct stat st {};
  ASSERT_EQ(::stat((driveB_ + "/SRC.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0754u);
  EXPECT_EQ(st.st_mtime, 1000000000);
  EXPECT_FALSE(fs::exists(src));
}

TEST_F(DoscmdFaults, CtrlCStopsCopiesAtOnceAndCommitsNothing) {
  // A source that never ends: a named pipe whose writer has written a little and waits.
  const bool otherFs = mountSmallDrive("size=1m");
  struct {
    const char* line;
    bool needsOtherFs;
  } cases[] = {
      {"COPY SLOW.TXT NEW.TXT", false},
      {"XCOPY /Y SLOW.TXT SUB\\", false},
      {"MOVE SLOW.TXT B:\\", true},
  };
  for (const auto& c : cases) {
    if (c.needsOtherFs && !otherFs) continue;
    put({{"SUB", "/"}, {"OUT.TXT", "old\n"}});
    ASSERT_EQ(::mkfifo((root_ + "/SLOW.TXT").c_str(), 0644), 0);
    int writer = ::open((root_ + "/SLOW.TXT").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "begun\n", 6), 6);
    Outcome r = interrupt(c.line, "", SIGINT);
    ::close(writer);
    EXPECT_NE(r.status, 0) << c.line;
    EXPECT_NE(r.err.find("^C"), std::string::npos) << c.line << r.err;
    EXPECT_EQ(r.out.find("copied"), std::string::npos) << c.line << r.out;
    EXPECT_EQ(r.out.find('['), std::string::npos) << c.line << r.out;  // MOVE's "[ok]" or "[...]"
    EXPECT_EQ(snapshot(), (Files{{"SUB", "/"}, {"OUT.TXT", "old\n"}, {"SLOW.TXT", "<pipe>"}}))
        << c.line;
    EXPECT_TRUE(snapshot("/SUB").empty()) << c.line;
    if (otherFs) {
      EXPECT_TRUE(fs::is_empty(driveB_)) << c.line;
    }
  }
}

}  // namespace

namespace {

TEST(DoscmdShortenedInput, PagesCutOffWhileMappedReadAsZerosAndAreTold) {
  char tmpl[] = "/tmp/doscmd-shortened-XXXXXX";
  std::string dir = mkdtemp(tmpl), path = dir + "/BIG.TXT";
  std::ofstream(path, std::ios::binary) << std::string(1 << 20, 'x');
  pid_t pid = ::fork();
  if (pid == 0) {  // the processor's handlers, in a child of its own
    doscmd::installSignalHandlers();
    int fd = ::open(path.c_str(), O_RDONLY);
    auto* text = static_cast<const char*>(::mmap(nullptr, 1 << 20, PROT_READ, MAP_SHARED, fd, 0));
    if (text == MAP_FAILED || ::truncate(path.c_str(), 4096) != 0) _exit(3);
    size_t xs = 0;
    for (size_t i = 0; i < (1 << 20); ++i) xs += text[i] == 'x';
    _exit(xs == 4096 && doscmd::inputShortened ? 0 : 4);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  fs::remove_all(dir);
}

TEST_F(DoscmdFaults, AnInputShortenedWhileReadIsToldAndNothingIsReplaced) {
  // The file is cut short once the line has mapped it (stopped there, to make sure of the
  // moment); the line either read it all before, or fails with the file left as it was.
  std::string text = manyLines(600000);
  bool sawShortened = false;
  for (const char* line : {"FIND \"line\" BIG.TXT > OUT.TXT", "SORT BIG.TXT > OUT.TXT"}) {
    for (int trial = 0; trial < 5; ++trial) {
      put({{"BIG.TXT", text}, {"OUT.TXT", "old\n"}});
      int in = memFile(""), out = memFile(""), err = memFile("");
      pid_t pid = start(line, in, out, err);
      bool mapped = false;
      for (int i = 0; i < 5000 && !mapped; ++i) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        for (std::string l; std::getline(maps, l);) mapped = mapped || l.find("/BIG.TXT") != l.npos;
        if (!mapped) std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      ::kill(pid, SIGSTOP);
      ASSERT_EQ(::truncate((root_ + "/BIG.TXT").c_str(), 4096), 0);
      ::kill(pid, SIGCONT);
      int status = wait(pid);
      ::close(in);
      ::close(out);
      std::string said = contents(err);
      Files after = snapshot();
      EXPECT_EQ(after.size(), 2u) << line << ": a temporary file is left";
      if (said.find("shortened") != std::string::npos) {
        sawShortened = true;
        EXPECT_NE(status, 0) << line;
        EXPECT_NE(status, 128 + SIGBUS) << line;
        EXPECT_TRUE(after["OUT.TXT"] == "old\n") << line << ": " << after["OUT.TXT"].size();
      } else {
        // read whole before the cut: no page of zeros in what it wrote
        std::string got = after["OUT.TXT"];
        EXPECT_TRUE(status == 0 && got != "old\n" && got.find('\0') == std::string::npos)
            << line << " " << status << said;
      }
    }
  }
  EXPECT_TRUE(sawShortened) << "no trial cut the file while it was read";
}

}  // namespace

namespace {

TEST_F(DoscmdFaults, ALineLongerThanTheLimitEndsTheCommand) {
  // /dev/zero has no line end: each command stops at its bound with a message instead of
  // holding what it reads. The kit's FIND from a mapped file has no such bound: it copies nothing.
  put({{"SMALL.TXT", "a\n"}});
  struct {
    const char* line;
    const char* err;
  } cases[] = {
      {"FIND \"x\" < C:\\dev\\zero", "FIND: Line too long\n"},
      {"TYPE C:\\dev\\zero | FIND \"x\"", "FIND: Line too long\n"},
      {"SORT < C:\\dev\\zero", "SORT: Line too long\n"},
      {"TYPE C:\\dev\\zero | SORT > OUT.TXT", "SORT: Line too long\n"},
      {"FC C:\\dev\\zero SMALL.TXT", "FC: Line too long - C:\\DEV\\ZERO\n"},
  };
  for (const auto& c : cases) {
    Outcome r = doscmd(c.line);
    EXPECT_NE(r.status, 0) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
    EXPECT_EQ(snapshot(), (Files{{"SMALL.TXT", "a\n"}})) << c.line;
  }
  // FC /B compares any size a block at a time.
  Outcome binary = doscmd("FC /B SMALL.TXT C:\\dev\\null");
  EXPECT_EQ(binary.status, 1);
  EXPECT_NE(binary.out.find("FC: SMALL.TXT longer than C:\\DEV\\NULL"), std::string::npos)
      << binary.out;
  // An endless line at the prompt: read a command line's length at a time and refused.
  int in = ::open("/dev/zero", O_RDONLY), out = memFile(""), err = memFile("");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execl(kDoscmd.c_str(), "doscmd", nullptr);
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(pid, SIGKILL);
  wait(pid);
  ::close(in);
  ::close(out);
  EXPECT_NE(contents(err).find("Command line too long"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DoscmdFaults, NamesWithControlCharactersAreQuotedInMessages) {
  // An escape sequence in a name would act on the terminal: it is quoted as a shell reads it.
  put({{"x\x1b.txt", "a\n"}});
  struct {
    const char* line;
    const char* out;
    const char* err;
  } cases[] = {
      {"TYPE A\x1b[2JB.TXT", "", "File not found - 'A'$'\\033''[2JB.TXT'\n"},
      {"TYPE IT'S\x07.TXT", "", "File not found - 'IT'\\''S'$'\\007''.TXT'\n"},
      {"FIND \"a\" X\x1b.TXT", "\n---------- 'X'$'\\033''.TXT'\na\n", ""},
      {"TYPE NOSUCH.TXT", "", "File not found - NOSUCH.TXT\n"},  // a plain name stays plain
  };
  for (const auto& c : cases) {
    Outcome r = doscmd(c.line);
    EXPECT_EQ(r.out, c.out) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
  }
}

}  // namespace

namespace {

TEST_F(DoscmdFaults, OutputStagedOutsideAPrivateFolderIsReadableByItsOwnerAlone) {
  if (!canRunAsNobody()) GTEST_SKIP() << "cannot run as nobody here (needs root and setpriv)";
  // The processor copied where the other user can reach it (a checkout may sit in a private
  // folder); OUT.TXT may be written by anyone, its folder only by its owner, so the output is
  // staged in TMPDIR while the line runs.
  std::string bin = root_ + "-bin", tmp = root_ + "-tmp";
  fs::create_directories(bin);
  fs::create_directories(tmp);
  fs::copy_file(kDoscmd, bin + "/doscmd");
  ::chmod(bin.c_str(), 0755);
  ::chmod(tmp.c_str(), 01777);
  put({{"OUT.TXT", "old\n"}});
  ::chmod((root_ + "/OUT.TXT").c_str(), 0666);
  ::chmod(root_.c_str(), 0755);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int out = memFile(""), err = memFile("");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[0], 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(fds[1]);
    if (::chdir(root_.c_str()) != 0) _exit(126);
    ::setenv("QUARLEX_DRIVE_A", root_.c_str(), 1);
    ::setenv("QUARLEX_CURRENT_DRIVE", "A", 1);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    std::string prog = bin + "/doscmd";
    ::execl("/usr/bin/setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
            prog.c_str(), "/C", "SORT > OUT.TXT", nullptr);
    _exit(127);
  }
  ::close(fds[0]);
  mode_t staged = 0;
  for (int i = 0; i < 500 && !staged; ++i) {
    for (const auto& e : fs::directory_iterator(tmp)) {
      struct stat st;
      if (e.path().filename().string().rfind(".qx-", 0) == 0 && ::stat(e.path().c_str(), &st) == 0)
        staged = st.st_mode & 07777;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(::write(fds[1], "b\na\n", 4), 4);
  ::close(fds[1]);
  int status = wait(pid);
  EXPECT_EQ(status, 0) << contents(err);
  ::close(out);
  EXPECT_EQ(staged, 0600u);
  EXPECT_EQ(snapshot(), (Files{{"OUT.TXT", "a\nb\n"}}));  // rewritten in place
  struct stat st;
  ASSERT_EQ(::stat((root_ + "/OUT.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_TRUE(fs::is_empty(tmp));
  fs::remove_all(bin);
  fs::remove_all(tmp);
}

}  // namespace
