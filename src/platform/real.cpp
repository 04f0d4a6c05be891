// The real platform's set-up and the restoring of the terminal from signals, crashes and exit.
#include "platform/real.h"

#include <curses.h>
#include <fcntl.h>
#include <signal.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/ncurses_terminal.h"
#include "platform/pty_runner.h"
#include "platform/system_clock.h"

namespace platform {

namespace {

// What a signal handler needs, set up before the terminal is taken over.
std::atomic<bool> g_active{false};
termios g_saved{};
bool g_haveSaved = false;
char g_restore[256];
size_t g_restoreLen = 0;
int g_winchPipe[2] = {-1, -1};
NcursesTerminal* g_terminal = nullptr;
std::terminate_handler g_previousTerminate = nullptr;

// Every signal whose default action ends the process, apart from the crashes below; the
// real-time signals are added when the handlers are armed.
constexpr int kEndSignals[] = {SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1,
                               SIGUSR2,   SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ,
                               SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
constexpr int kStopSignals[] = {SIGTSTP};
std::atomic<bool> g_continued{false};
struct sigaction g_previous[NSIG];

// Async-signal-safe: the terminal's own reset strings, then the saved tty modes.
void emergencyRestore() {
  if (!g_active.exchange(false)) return;
  size_t done = 0;
  while (done < g_restoreLen) {
    ssize_t n = write(STDOUT_FILENO, g_restore + done, g_restoreLen - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (g_haveSaved) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
  int saved = errno;
  emergencyRestore();
  endRunningChild();
  // Whatever was there before us (the default action, or a sanitizer's report) takes over.
  sigaction(sig, &g_previous[sig], nullptr);
  errno = saved;
  // A fault from the processor strikes again on return, with its own address; a sent signal
  // is sent again.
  bool fault = info && info->si_code > 0 &&
               (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL);
  if (!fault) raise(sig);
}

// A stop asked for from outside: the terminal is given back while stopped, then the process
// stops; SIGCONT takes the terminal over again.
void onStopSignal(int sig) {
  int saved = errno;
  bool active = g_active.load();
  emergencyRestore();
  g_active = active;
  struct sigaction dfl {
  }, mine{};
  dfl.sa_handler = SIG_DFL;
  sigaction(sig, &dfl, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &set, nullptr);
  sigaction(sig, &mine, nullptr);
  errno = saved;
}

// Back from a stop (ours, or a SIGSTOP after which the shell has set its own modes): the
// terminal is set up again and repainted at the next key wait.
void onContinue(int) {
  int saved = errno;
  g_continued = true;
  char b = 2;
  (void)!write(g_winchPipe[1], &b, 1);
  errno = saved;
}

void onWindowChange(int) {
  int saved = errno;
  char b = 1;
  (void)!write(g_winchPipe[1], &b, 1);
  errno = saved;
}

void install(int sig, struct sigaction sa, bool keepIgnored) {
  sigaction(sig, nullptr, &g_previous[sig]);
  if (keepIgnored && g_previous[sig].sa_handler == SIG_IGN) return;  // e.g. under nohup
  sigemptyset(&sa.sa_mask);
  sa.sa_flags |= SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

void appendCap(const char* name, const char* value = nullptr) {
  const char* s = value ? value : tigetstr(name);
  if (!s || s == reinterpret_cast<const char*>(-1)) return;
  for (; *s && g_restoreLen < sizeof g_restore; ++s) g_restore[g_restoreLen++] = *s;
}

// The strings that undo full-screen mode, taken from the terminal's description.
void prepareRestoreStrings() {
  g_restoreLen = 0;
  // An ANSI scroll region without parameters is the whole screen, whatever its size by then.
  const char* csr = tigetstr("csr");
  if (csr && csr != reinterpret_cast<const char*>(-1) && std::strncmp(csr, "\x1b[", 2) == 0)
    appendCap("csr", "\x1b[r");
  const char* cup = tigetstr("cup");
  if (cup && cup != reinterpret_cast<const char*>(-1)) appendCap("cup", tiparm(cup, LINES - 1, 0));
  for (const char* cap : {"sgr0", "cnorm", "Se", "rmkx", "rmcup"}) appendCap(cap);
}

void armHandlers() {
  static bool armed = false;
  if (armed) return;
  armed = true;
  struct sigaction winch {
  }, fatal{};
  winch.sa_handler = onWindowChange;
  fatal.sa_sigaction = onFatalSignal;
  fatal.sa_flags = SA_SIGINFO;
  if (pipe2(g_winchPipe, O_NONBLOCK | O_CLOEXEC) == 0) install(SIGWINCH, winch, false);
  for (int sig : kEndSignals) install(sig, fatal, true);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, fatal, true);
  for (int sig : kCrashSignals) install(sig, fatal, false);
  struct sigaction stop {
  }, cont{};
  stop.sa_handler = onStopSignal;
  cont.sa_handler = onContinue;
  for (int sig : kStopSignals) install(sig, stop, true);
  install(SIGCONT, cont, false);
  g_previousTerminate = std::set_terminate([] {
    emergencyRestore();
    if (g_previousTerminate) g_previousTerminate();
    std::abort();
  });
  std::atexit(closeRealPlatform);
}

// The terminal of the real platform: destroying it gives the terminal back.
class RealTerminal : public NcursesTerminal {
 public:
  using NcursesTerminal::NcursesTerminal;
  ~RealTerminal() override {
    closeRealPlatform();
    g_terminal = nullptr;
  }
};

}  // namespace

std::optional<std::string> terminalProblem() {
  if (!isatty(STDIN_FILENO)) return "standard input is not a terminal";
  if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal";
  return std::nullopt;
}

RealPlatform openRealPlatform() {
  g_haveSaved = tcgetattr(STDIN_FILENO, &g_saved) == 0;
  armHandlers();
  NcursesTerminal::Options options;
  options.resizeFd = g_winchPipe[0];
  options.continued = &g_continued;
  auto terminal = std::make_unique<RealTerminal>(options);
  prepareRestoreStrings();
  g_terminal = terminal.get();
  g_active = true;
  return RealPlatform{std::move(terminal), std::make_unique<SystemClock>(),
                      std::make_unique<PtyRunner>()};
}

void closeRealPlatform() {
  if (!g_active.exchange(false)) return;
  if (g_terminal) g_terminal->close();
  g_terminal = nullptr;
  if (g_haveSaved) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

}  // namespace platform

// In sanitizer builds: the terminal library keeps a few allocations for the life of the process
// on purpose; they are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libtinfo.so\nleak:libncursesw.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
