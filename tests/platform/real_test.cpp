// The real platform gives the terminal back on every way out: a normal close, exit, signals
// from outside, a crash and an exception nobody catches. Each way runs in a forked process
// whose terminal is a pseudo-terminal we watch.
#include "platform/real.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace platform {
namespace {

// A page that may not be touched: writing to it is a fault the processor raises.
void* protectedPage() {
  return mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

[[noreturn]] void throwSomething() {
  throw std::runtime_error("nobody catches this");
}
void callWithoutCatching() noexcept {
  throwSomething();
}

struct Outcome {
  std::string output;
  int status = 0;
  termios modes{};
};

// Runs `how` in a child process after it has opened the real platform on a new terminal.
Outcome runOnTerminal(const std::function<void()>& how) {
  int master, slave;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    setenv("TERM", "xterm-256color", 1);
    // As in a freshly started program: earlier tests' terminals left handlers behind.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    if (terminalProblem()) _exit(90);
    {
      RealPlatform p = openRealPlatform();
      p.terminal->present(Screen{});
      how();
    }
    _exit(0);
  }
  close(slave);
  Outcome out;
  char buf[4096];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 5000) <= 0) break;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.output.append(buf, static_cast<size_t>(n));
  }
  waitpid(pid, &out.status, 0);
  tcgetattr(master, &out.modes);
  close(master);
  return out;
}

TEST(RealPlatform, GivesTheTerminalBackOnEveryWayOut) {
  struct {
    const char* name;
    std::function<void()> how;
    int signal;  // the signal that ends the process, 0 for a normal exit
  } cases[] = {
      {"closeRealPlatform, twice", [] { closeRealPlatform(), closeRealPlatform(); }, 0},
      {"the platform destroyed", [] {}, 0},
      {"exit", [] { std::exit(0); }, 0},
      {"SIGTERM", [] { raise(SIGTERM); }, SIGTERM},
      {"SIGHUP", [] { raise(SIGHUP); }, SIGHUP},
      {"SIGINT from outside", [] { raise(SIGINT); }, SIGINT},
      {"SIGUSR1", [] { raise(SIGUSR1); }, SIGUSR1},
      {"SIGALRM", [] { raise(SIGALRM); }, SIGALRM},
      {"SIGPIPE", [] { raise(SIGPIPE); }, SIGPIPE},
      {"SIGXCPU", [] { raise(SIGXCPU); }, SIGXCPU},
      {"a real-time signal", [] { raise(SIGRTMIN + 3); }, SIGRTMIN + 3},
      {"abort", [] { std::abort(); }, SIGABRT},
      {"an exception nobody catches", [] { callWithoutCatching(); }, SIGABRT},
      {"a crash sent as a signal", [] { raise(SIGSEGV); }, SIGSEGV},
      {"a real crash", [] { *static_cast<volatile int*>(protectedPage()) = 1; }, SIGSEGV},
  };
  for (const auto& c : cases) {
    Outcome o = runOnTerminal(c.how);
    EXPECT_TRUE(o.modes.c_lflag & ICANON) << c.name << ": line mode is back";
    EXPECT_TRUE(o.modes.c_lflag & ECHO) << c.name << ": echo is back";
    EXPECT_TRUE(o.modes.c_lflag & ISIG) << c.name << ": Ctrl-C is a signal again";
    size_t entered = o.output.rfind("\x1b[?1049h"), left = o.output.rfind("\x1b[?1049l");
    ASSERT_NE(entered, std::string::npos) << c.name;
    EXPECT_TRUE(left != std::string::npos && left > entered) << c.name << ": the screen is back";
    if (c.signal == 0) {
      EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << c.name;
    } else if (c.signal == SIGSEGV) {
      // A sanitizer build reports the crash and exits; a plain build dies of the signal.
      EXPECT_TRUE(WIFSIGNALED(o.status) || WEXITSTATUS(o.status) != 0) << c.name;
    } else {
      EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == c.signal) << c.name;
    }
  }
}

// What the terminal shows until nothing more comes for ms milliseconds.
std::string drainTerminal(int master, int ms) {
  std::string got;
  char buf[4096];
  pollfd fd{master, POLLIN, 0};
  while (poll(&fd, 1, ms) > 0) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// A menu on the real platform waiting for keys: a screen with a Q, then passes of about a
// twentieth of a second each.
void waitingMenu(int passes) {
  RealPlatform p = openRealPlatform();
  Screen s;
  s.at(1, 1).ch = U'Q';
  p.terminal->present(s);
  for (int i = 0; i < passes; ++i) {
    p.terminal->waitKeyOrTick(*p.clock);
    p.terminal->readKey();
  }
}

// Stopped from outside (SIGSTOP), the shell puts its own modes on the terminal; when the
// program continues it takes raw mode back and repaints.
TEST(RealPlatform, TakesRawModeBackAfterAStopAndContinue) {
  int master, slave;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    setenv("TERM", "xterm-256color", 1);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    waitingMenu(40);
    _exit(0);
  }
  close(slave);
  auto drain = [&](int ms) { return drainTerminal(master, ms); };
  drain(300);
  kill(pid, SIGSTOP);
  termios t{};
  tcgetattr(master, &t);
  EXPECT_FALSE(t.c_lflag & ICANON) << "raw while running";
  t.c_lflag |= ICANON | ECHO;  // what a shell does when a job stops
  tcsetattr(master, TCSANOW, &t);
  kill(pid, SIGCONT);
  std::string repaint = drain(300);
  tcgetattr(master, &t);
  EXPECT_FALSE(t.c_lflag & ICANON) << "raw mode is back after SIGCONT";
  EXPECT_FALSE(t.c_lflag & ECHO);
  EXPECT_NE(repaint.find('Q'), std::string::npos) << "the screen is drawn again";
  drain(3000);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
}

// Stopped by SIGTSTP, the program gives the terminal back while it is stopped (line mode, echo,
// the shell's screen); SIGCONT takes it over again and repaints; an ending signal after that
// gives it back once more. The program runs as a shell's job does: its own process group in
// the foreground, under a parent in the same session (an orphaned group would not stop).
TEST(RealPlatform, GivesTheTerminalBackWhileStoppedAndAgainWhenEndedAfterwards) {
  int master, slave;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  int pidPipe[2];
  ASSERT_EQ(pipe(pidPipe), 0);
  pid_t shell = fork();
  if (shell == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
      setenv("TERM", "xterm-256color", 1);
      for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
      waitingMenu(400);
      _exit(0);
    }
    setpgid(job, job);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(slave, job);
    (void)!write(pidPipe[1], &job, sizeof job);
    int status = 0;
    waitpid(job, &status, 0);
    _exit(WIFSIGNALED(status) ? 100 + WTERMSIG(status) : 1);
  }
  close(slave);
  close(pidPipe[1]);
  pid_t job = 0;
  ASSERT_EQ(read(pidPipe[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
  close(pidPipe[0]);
  auto drain = [&](int ms) { return drainTerminal(master, ms); };
  auto state = [&] {  // the job's state letter in /proc
    FILE* f = std::fopen(("/proc/" + std::to_string(job) + "/stat").c_str(), "r");
    if (!f) return '?';
    char c = '?';
    if (std::fscanf(f, "%*d (%*[^)]) %c", &c) != 1) c = '?';
    std::fclose(f);
    return c;
  };
  auto modes = [&] {
    termios t{};
    tcgetattr(master, &t);
    return t;
  };
  drain(300);
  EXPECT_FALSE(modes().c_lflag & ICANON) << "raw while running";

  for (int round = 1; round <= 2; ++round) {  // a second stop is given the terminal back too
    kill(job, SIGTSTP);
    for (int i = 0; i < 200 && state() != 'T'; ++i) usleep(10 * 1000);
    ASSERT_EQ(state(), 'T') << "the job stopped, stop " << round;
    std::string whileStopped = drain(200);
    EXPECT_TRUE(modes().c_lflag & ICANON) << "line mode while stopped, stop " << round;
    EXPECT_TRUE(modes().c_lflag & ECHO) << "echo while stopped, stop " << round;
    EXPECT_NE(whileStopped.find("\x1b[?1049l"), std::string::npos)
        << "the shell's screen is back, stop " << round;

    kill(job, SIGCONT);
    std::string resumed = drain(300);
    EXPECT_FALSE(modes().c_lflag & ICANON) << "raw again after SIGCONT, stop " << round;
    EXPECT_NE(resumed.find("\x1b[?1049h"), std::string::npos) << "the program's screen again";
    EXPECT_NE(resumed.find('Q'), std::string::npos) << "and drawn again, stop " << round;
  }

  kill(job, SIGTERM);
  int status = 0;
  waitpid(shell, &status, 0);
  std::string ended = drain(300);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 100 + SIGTERM) << status;
  EXPECT_TRUE(modes().c_lflag & ICANON) << "line mode after the end";
  EXPECT_TRUE(modes().c_lflag & ECHO) << "echo after the end";
  EXPECT_NE(ended.find("\x1b[?1049l"), std::string::npos) << "the shell's screen at the end";
  close(master);
}

TEST(RealPlatform, SaysWhenStandardInputIsNotATerminal) {
  int null = open("/dev/null", O_RDONLY);
  int saved = dup(STDIN_FILENO);
  dup2(null, STDIN_FILENO);
  std::optional<std::string> problem = terminalProblem();
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(null);
  EXPECT_EQ(problem, "standard input is not a terminal");
}

}  // namespace
}  // namespace platform
