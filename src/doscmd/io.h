// A command's standard handles: the input descriptor, and output handles that redirection and
// pipes swap. An output onto a file opens it only when the command first writes or finishes,
// so a command refused for bad arguments leaves an existing file as it was.
#pragma once

#include <csignal>
#include <optional>
#include <string>
#include <string_view>

namespace doscmd {

class Output {
 public:
  Output() = default;
  explicit Output(int fd) : fd_(fd) {}
  // A file opened on first use; append starts over a final Ctrl-Z, as DOS did.
  static Output lazyFile(std::string hostPath, bool append);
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
  // Opens a lazy file now (the command ran), so even an empty result replaces the file.
  bool materialize();
  bool failed() const { return failed_; }
  int fd() const { return fd_; }

 private:
  bool open();
  int fd_ = -1;
  bool owned_ = false;
  bool failed_ = false;
  std::string path_;
  bool append_ = false;
  std::string buf_;
};

struct Io {
  int in = 0;
  Output* out = nullptr;
  Output* err = nullptr;
  bool argError = false;  // a usage error: a lazy output file must stay untouched

  // Reports a usage error: the message on the error handle, and the output left alone.
  int usage(std::string_view message, int status = 1) {
    argError = true;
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
// taken), without its line end; nothing at end of input.
std::optional<std::string> readLine(int fd);
// Waits for one key: in non-canonical mode when the descriptor is a terminal.
void waitKey(int fd);

// Set by Ctrl-C; long-running internal commands stop when they see it.
extern volatile std::sig_atomic_t interrupted;

}  // namespace doscmd
