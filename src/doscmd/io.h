// A command's standard handles: the input descriptor, and output handles that redirection and
// pipes swap; and the safe file a redirection or COPY writes, which replaces what was there
// only when the writing succeeded.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace doscmd {

class Output {
 public:
  Output() = default;
  explicit Output(int fd) : fd_(fd) {}  // fd < 0: none, and every write fails
  Output(Output&& o) noexcept;
  Output& operator=(Output&& o) noexcept;
  Output(const Output&) = delete;
  ~Output();

  void write(std::string_view s);
  void line(std::string_view s) {
    write(s);
    write("\n");
  }
  void flush();
  // Whether there is a descriptor to write to.
  bool materialize();
  bool failed() const { return failed_; }
  int error() const { return errno_; }  // errno of the failed open or write
  // Records a failed write made beside the buffer, straight into the file.
  void setFailed(int error) {
    failed_ = true;
    errno_ = error;
  }
  int fd() const { return fd_; }
  // Every byte written from now on is added to *tally.
  void countInto(std::atomic<long long>* tally) { tally_ = tally; }

 private:
  bool open();                    // false, and failed, without a descriptor
  void send(std::string_view s);  // writes s to the open descriptor
  int fd_ = -1;
  std::atomic<long long>* tally_ = nullptr;
  bool failed_ = false;
  int errno_ = 0;
  std::string buf_;
};

// A file written so that a failure leaves it as it was. Replacing writes into a hidden
// temporary file beside the real file, and commit() puts it in place: by rename for a plain
// file (its mode and owner carried over), by copying into the file itself when it has other
// hard links or is reached through a symbolic link, so the links stay. Appending writes in place
// and abandon() cuts the file back to its old length (a file it created is removed) unless
// another program has appended after the line's last write. Devices and pipes are written
// directly. A file that is not committed is abandoned, also when a signal ends the processor.
class SafeFile {
 public:
  enum class Refusal { None, NoPermission, CannotCreate };
  SafeFile() = default;
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;
  ~SafeFile() { abandon(); }

  // Opens for writing; newMode is what a file that did not exist gets. A file without write
  // permission bits is refused even for the superuser (DOS's read-only attribute).
  Refusal open(const std::string& hostPath, bool append, mode_t newMode);
  int fd() const { return fd_; }
  // Times the file gets when committed (COPY keeps a source's date).
  void keepTimes(const timespec times[2]);
  // Makes what was written the file's content; false (the file as it was) when that fails,
  // with errno set.
  bool commit();
  // Puts the file back as it was. An appended file keeps what another program appended after
  // this line's last write: then nothing is taken out, and false says so.
  bool abandon();
  // The line writes the file only through fd() and its copies (its last stage is an internal
  // command): when nothing went through them, the file holds nothing of the line's.
  void writtenOnlyThroughDescriptor();
  // Where the bytes the line writes are counted (the one Output of an internal command that
  // writes only through fd()), or nullptr: with the count, a failed line takes its output back
  // only when nobody else's lines are among it.
  std::atomic<long long>* writeCount();

 private:
  enum class Kind { None, Direct, Replace, Append };
  Kind kind_ = Kind::None;
  std::string target_, temp_;
  int fd_ = -1;
  int slot_ = -1;
  bool copyBack_ = false, created_ = false, endedInCtrlZ_ = false, times_ = false;
  bool ownDescriptor_ = false;
  std::atomic<long long> written_{-1};  // -1: not counted
  off_t oldSize_ = 0;
  timespec timeValues_[2] = {};
};

// The mode a new file gets: 0666 less the umask.
mode_t newFileMode();

// Forgets the files being written and the line's programs without touching them (a forked
// stage, which must not abandon its parent's files or stop its siblings).
void forgetSafeFiles();

// The terminal state DOS screens never kept, set back before each prompt and on CLS, whatever a
// file shown with TYPE left: the whole screen scrolls (the cursor stays where it is), lines
// wrap, the cursor shows, characters overwrite, the cursor and keypad keys send their usual
// codes, and the character set is ASCII. Colours stay, as they did under DOS.
inline constexpr std::string_view kSaneTerminal =
    "\x1b"
    "7"
    "\x1b[r"
    "\x1b"
    "8"
    "\x1b[?7h\x1b[?25h\x1b[4l\x1b[?1l\x1b>\x1b(B\x0f";

// The DOS message for a failed write: "Insufficient disk space" on a full disk (or past the
// file-size limit); otherwise a file's "File creation error" or, for the standard output, the
// device's "Write fault error writing device CON".
std::string_view writeErrorMessage(int error, bool standardOutput = false);
// The DOS message for a failed descriptor call (open, dup, pipe): "Too many open files" when the
// table is full.
std::string_view descriptorErrorMessage(int error);

// The running line's programs, which a signal that ends the processor stops and waits for before
// it puts the files being written back, so that none writes into them afterwards. forkStage
// forks one (as fork() does) and has it among them before an ending signal can be handled, so
// a signal at that moment stops it too; the child forgets the parent's files and programs.
// reapStage waits for one and returns its wait status (-1 when there is none), taking it off
// the list before its process id can be reused.
pid_t forkStage();
int reapStage(pid_t pid);

struct Io {
  int in = 0;
  Output* out = nullptr;
  Output* err = nullptr;
  // The command changed nothing (a remark, a false IF, "/?", a usage error): a redirected
  // output file it has not written is left as it was.
  bool changedNothing = false;

  // Reports a usage error: the message on the error handle, and the output left alone.
  int usage(std::string_view message, int status = 1) {
    changedNothing = true;
    return fail(message, status);
  }
  int fail(std::string_view message, int status = 1) {
    out->flush();
    err->line(message);
    err->flush();
    return status;
  }
};

// Reads one line from a descriptor byte by byte (so nothing meant for a later program is
// taken), without its line end; nothing at end of input. A line longer than a command line may
// be is handed over at one character more (the parser refuses it), the rest read as the next.
std::optional<std::string> readLine(int fd);
// Waits for one key: in non-canonical mode when the descriptor is a terminal.
void waitKey(int fd);
// One key from a descriptor, raw when it is a terminal: the byte, or -1 at the end of input,
// on Ctrl-C or when timeoutMs (if not negative) runs out (-2).
int readKey(int fd, int timeoutMs = -1);

// Set by Ctrl-C; long-running internal commands stop when they see it.
extern volatile std::sig_atomic_t interrupted;
// Set when a mapped input file was shortened while it was read: its missing pages read as
// zeros, and the command that read it fails.
extern volatile std::sig_atomic_t inputShortened;

}  // namespace doscmd
