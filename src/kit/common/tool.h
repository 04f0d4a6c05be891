// What every tool of the kit shares: DOS-style arguments, one error style, file names through
// the DOS file layer, buffered standard output with its write errors reported.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class GivenPages;

// The command line the DOS way: switches start with "/" in any case and may be glued
// ("/N/P", "/A/E/W/K/L1/O"); each switch is kept upper-cased without its "/", in order.
// Everything else is a positional word, in order: so is an argument that starts with "/", holds
// another "/" and names an existing host path ("/home/me/x.txt"), and after "--" every argument.
// "--help" and "--version" are handled by run().
struct Args {
  std::vector<std::string> switches;
  std::vector<std::string> words;
  bool has(std::string_view sw) const;  // case-insensitive
};
Args parseArgs(int argc, char** argv);

// A failure that ends the tool: reported as "tool: subject: reason" (or "tool: reason" when
// the subject is empty) on standard error, exit status 1 (2 for usage errors).
struct Failure : std::runtime_error {
  Failure(std::string subject, std::string reason, int status = 1);
  std::string subject;
  int status;
};
// A usage error: one line, the reason and a pointer to --help, status 2.
[[noreturn]] void usageError(const std::string& reason);
// A usage error naming the first switch that is not one of `known` (upper case, without "/").
void allowSwitches(const Args& args, std::initializer_list<std::string_view> known);

struct ToolInfo {
  const char* name;                     // lower case, as the program is called: "rankix"
  const char* summary;                  // one line: what the tool does
  const char* usage;                    // the usage text printed by --help
  std::string (*moreHelp)() = nullptr;  // more lines for --help (kit::wordRuleHelp)
};

// Runs a tool's body: handles --help and --version, turns Failure and other exceptions into
// the error line, ends quietly on a closed pipe, flushes standard output and reports a write
// error on it. Returns the exit status for main.
int run(const ToolInfo& info, int argc, char** argv, const std::function<int(const Args&)>& body);

// The one-line sign-on of the start-up runs ("RANKIX QX"): name, version, what the tool does.
void signOn(const ToolInfo& info);

// Opens a file named the DOS way (drive, backslashes, any case) for reading; throws Failure
// "file not found", "path not found", "invalid drive specification" or the system's reason.
int openInput(const std::string& dosName);
// The host paths of the regular files a DOS name stands for: the one file, or every file its
// wildcards match, in directory order. Throws Failure as openInput does.
std::vector<std::string> inputFiles(const std::string& dosName);
// Opens every file a DOS name stands for (see inputFiles), in order; "-" is standard input.
std::vector<int> openAll(const std::string& dosName);
// Opens a host path for reading; a failure names shownName.
int openHost(const std::string& hostPath, const std::string& shownName);
// Throws Failure(shownName, "input file is output file") when fd is the regular file that
// standard output writes to, so that a tool never reads its own output.
void refuseOutputAsInput(int fd, const std::string& shownName);
// A file name as an error line shows it: as it is, or, when it holds control characters or
// bytes that are not UTF-8 (which a terminal would act on), quoted as coreutils quotes it
// ('a'$'\033''b'), so that the line cannot change the terminal and says what the name holds.
std::string shownName(std::string_view name);
// The system's reason for an errno value, as the error line shows it ("permission denied").
std::string systemReason(int err);
// Resolves a DOS name to the host path a new file should have (the directory must exist).
std::string outputPath(const std::string& dosName);

// Where a tool's core puts its output, piece by piece: standard output in the program, a string
// in tests.
using Sink = std::function<void(std::string_view)>;
Sink stdoutSink();

// Standard output, buffered in large blocks; write errors end the tool with a Failure, a closed
// pipe ends it quietly (inside run()).
class Out {
 public:
  static Out& get();
  void write(std::string_view s);
  void put(char c) {
    if (len_ >= limit_) flush();
    buf_[len_++] = c;
  }
  void flush();
  // True when standard output is a pipe, which takes pieces as pages (give).
  bool takesPages();
  // Writes what is buffered, then hands the pages to the pipe without copying them (nothing
  // writes to given pages, so the pipe's reader sees the piece as it was given).
  void give(const GivenPages& pages);
  void discard() { len_ = 0; }  // after a failure: nothing half-made reaches standard output
  // After a failure: a regular file written to is cut back to its size before the tool wrote,
  // so that it is left as it was (as placed output is); an appended file only while nothing
  // another program appended follows the tool's last write.
  void cutBack();
  void setFd(int fd) {  // for tests
    fd_ = fd, probed_ = false, pipe_ = false, regular_ = false, append_ = false, wrote_ = false,
    limit_ = sizeof buf_;
  }
  // A pipe is enlarged to 1 MB and written a quarter of its size at a time, so the reader
  // drains one part while the tool fills the next instead of the two taking turns.
  static constexpr int kPipeSize = 1 << 20;

 private:
  void probe();
  void writeAll(const char* p, size_t n);
  char buf_[1 << 18];
  size_t len_ = 0;
  size_t limit_ = sizeof buf_;  // where the buffer is written out
  bool probed_ = false;
  bool pipe_ = false;
  bool splices_ = true;  // vmsplice is there (else pages are written as any output)
  // Standard output is a regular file, opened to append, and written to.
  bool regular_ = false, append_ = false, wrote_ = false;
  off_t start_ = 0, keep_ = 0;  // where the output starts; what a cut back keeps
  int fd_ = 1;
};

}  // namespace kit
