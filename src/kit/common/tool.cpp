// The kit's shared program frame: DOS-style arguments, the error line, file names through the
// DOS file layer and buffered standard output with its write errors reported.
#include "kit/common/tool.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "dosfs/cp437.h"
#include "dosfs/dosfs.h"
#include "kit/common/given_pages.h"

namespace kit {
namespace {

// Thrown when the reader of standard output has gone away: the tool ends quietly.
struct ClosedPipe {};

// Only a lone leading capital is lowered: "No such file" becomes "no such file", while a text that
// starts with two capitals keeps them, since it opens with an abbreviation.
std::string lowerFirst(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z' && (s.size() < 2 || s[1] < 'A' || s[1] > 'Z'))
    s[0] = static_cast<char>(s[0] + 32);
  return s;
}

// Set by run() and null before that, so usageError and onBusError fall back to the name "kit".
const ToolInfo* gInfo = nullptr;

void printError(const char* tool, const std::string& subject, const std::string& reason) {
  std::string line = tool;
  line += ": ";
  if (!subject.empty()) line += shownName(subject) + ": ";
  line += reason + "\n";
  ssize_t n = ::write(2, line.data(), line.size());
  (void)n;
}

// "/N/P" is a switch group; "/home/me/novel.txt" is a host path when it exists, so the tools
// take host paths from a Linux shell as well.
// A mapped input file that another program shortens while it is read faults on the pages that
// are gone: end with the error line instead of a crash (only async-signal-safe calls here).
// Several threads may fault at once: the first says it, in one write, and ends the program; the
// others wait for that end.
std::atomic_flag gFaulted = ATOMIC_FLAG_INIT;

void onBusError(int) {
  if (gFaulted.test_and_set()) {
    for (;;) ::pause();
  }
  static const char tail[] = ": an input file was shortened while it was read\n";
  char line[256];
  const char* name = gInfo ? gInfo->name : "kit";
  size_t n = std::min(std::strlen(name), sizeof line - sizeof tail);
  std::memcpy(line, name, n);
  std::memcpy(line + n, tail, sizeof tail - 1);
  ssize_t w = ::write(2, line, n + sizeof tail - 1);
  (void)w;
  ::_exit(1);
}

// A lone "/" is a word, not a switch. The file system is asked only when a second "/" follows, so
// "/N" is a switch even if a host file of that name exists.
bool isSwitchGroup(const char* a) {
  struct stat st;
  return a[0] == '/' && a[1] != '\0' && !(std::strchr(a + 1, '/') && ::stat(a, &st) == 0);
}

// Expects a group that starts with "/", as isSwitchGroup ensures: i stands on a slash at each turn
// and j on the next one or the end. "/n//p" gives "N", then an empty piece that is dropped, then
// "P".
void addSwitches(Args& args, std::string_view group) {
  size_t i = 0;
  while (i < group.size()) {
    size_t j = group.find('/', i + 1);
    if (j == std::string_view::npos) j = group.size();
    std::string_view sw = group.substr(i + 1, j - i - 1);
    if (!sw.empty()) args.switches.push_back(dosfs::upper(sw));
    i = j;
  }
}

std::string reasonFor(dosfs::Error e) {
  switch (e) {
    case dosfs::Error::InvalidDrive:
      return "invalid drive specification";
    case dosfs::Error::PathNotFound:
      return "path not found";
    case dosfs::Error::OutsideDrive:
      return "access denied: a link leads out of the drive";
    default:
      return "file not found";
  }
}

}  // namespace

namespace {

// The escape of a byte inside $'...': C's letter for it, else its octal number.
void appendEscape(std::string& out, unsigned char b) {
  if (b >= 7 && b <= 13) {
    out += '\\';
    out += "abtnvfr"[b - 7];
    return;
  }
  out += '\\';
  out += static_cast<char>('0' + (b >> 6));
  out += static_cast<char>('0' + ((b >> 3) & 7));
  out += static_cast<char>('0' + (b & 7));
}

}  // namespace

std::string shownName(std::string_view name) {
  auto* p = reinterpret_cast<const unsigned char*>(name.data());
  auto* end = p + name.size();
  // Each character: its length, or 0 for a byte to escape (a control, DEL, a C1 control or one
  // that is not UTF-8).
  auto charAt = [end](const unsigned char* q) -> size_t {
    char32_t cp = 0;
    size_t n = dosfs::utf8At(q, end, cp);
    if (n == 0 || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return 0;
    return n;
  };
  bool plain = true;
  for (const unsigned char* q = p; q < end && plain;) {
    size_t n = charAt(q);
    plain = n > 0;
    q += n;
  }
  if (plain) return std::string(name);
  // As coreutils shows such a name: quoted, each run of those bytes as $'\ooo'.
  std::string out;
  enum { kNone, kQuoted, kEscaped } in = kNone;
  for (const unsigned char* q = p; q < end;) {
    size_t n = charAt(q);
    if (n == 0) {
      if (in != kEscaped) out += in == kQuoted ? "'$'" : "$'";
      in = kEscaped;
      appendEscape(out, *q++);
      continue;
    }
    if (in != kQuoted) out += in == kEscaped ? "''" : "'";
    in = kQuoted;
    if (*q == '\'') {
      out += "'\\''";
    } else {
      out.append(reinterpret_cast<const char*>(q), n);
    }
    q += n;
  }
  out += '\'';
  return out;
}

bool Args::has(std::string_view sw) const {
  std::string u = dosfs::upper(sw);
  for (const auto& s : switches)
    if (s == u) return true;
  return false;
}

// The first "--" is dropped and ends the switches; a second one is kept as a word.
Args parseArgs(int argc, char** argv) {
  Args args;
  bool switchesOver = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!switchesOver && std::strcmp(a, "--") == 0) {
      switchesOver = true;  // everything after "--" is a name, even "/home/me/x.txt"
    } else if (!switchesOver && isSwitchGroup(a)) {
      addSwitches(args, a);
    } else {
      args.words.emplace_back(a);
    }
  }
  return args;
}

Failure::Failure(std::string subj, std::string reason, int st)
    : std::runtime_error(std::move(reason)), subject(std::move(subj)), status(st) {}

void usageError(const std::string& reason) {
  std::string tool = gInfo ? gInfo->name : "kit";
  throw Failure("", reason + " (try '" + tool + " --help')", 2);
}

void allowSwitches(const Args& args, std::initializer_list<std::string_view> known) {
  for (const std::string& sw : args.switches)
    if (std::find(known.begin(), known.end(), sw) == known.end())
      usageError("unknown switch /" + sw);
}

void signOn(const ToolInfo& info) {
  std::string name = dosfs::upper(info.name);
  Out::get().write(name + " " + QX_VERSION + " - " + info.summary + "\n");
}

int run(const ToolInfo& info, int argc, char** argv, const std::function<int(const Args&)>& body) {
  gInfo = &info;
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGBUS, onBusError);
  Out& out = Out::get();
  try {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
      out.write(info.usage);
      if (info.moreHelp) out.write(info.moreHelp());
      out.flush();
      return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
      out.write(std::string(info.name) + " " + QX_VERSION + "\n");
      out.flush();
      return 0;
    }
    int status = body(parseArgs(argc, argv));
    out.flush();
    return status;
  } catch (const ClosedPipe&) {
    return 0;
  } catch (const Failure& f) {
    out.discard();
    out.cutBack();
    printError(info.name, f.subject, f.what());
    return f.status;
  } catch (const std::bad_alloc&) {
    out.discard();
    out.cutBack();
    printError(info.name, "", "out of memory");
    return 1;
  } catch (const std::exception& e) {
    out.discard();
    out.cutBack();
    printError(info.name, "", e.what());
    return 1;
  }
}

std::string systemReason(int err) {
  return lowerFirst(std::strerror(err));
}

// A name with a part longer than a file system allows: it can be found nowhere, and says so.
static bool nameTooLong(const std::string& name) {
  // Counts bytes, not characters, and starts again at either kind of slash, so "a\bcd" has parts
  // of 1 and 3.
  size_t part = 0;
  for (char c : name) {
    part = (c == '\\' || c == '/') ? 0 : part + 1;
    if (part > NAME_MAX) return true;
  }
  // PATH_MAX includes the terminating zero, hence >= here where the test of a part uses >.
  return name.size() >= PATH_MAX;
}

std::string resolveInput(const std::string& dosName) {
  dosfs::Drives drives = dosfs::Drives::fromEnvironment();
  dosfs::Resolved r = dosfs::resolve(drives, dosName);
  // Length is looked at only once the lookup has failed, and ahead of the other reasons, so a name
  // that resolves to an existing file is never refused for it.
  if ((r.error != dosfs::Error::None || !r.exists) && nameTooLong(dosName))
    throw Failure(dosName, "file name too long");
  if (r.error != dosfs::Error::None) throw Failure(dosName, reasonFor(r.error));
  if (!r.exists) throw Failure(dosName, "file not found");
  return r.hostPath;
}

std::vector<std::string> inputFiles(const std::string& dosName) {
  if (!dosfs::hasWildcards(dosName)) return {resolveInput(dosName)};
  if (nameTooLong(dosName)) throw Failure(dosName, "file name too long");
  dosfs::Search s = dosfs::findFiles(dosfs::Drives::fromEnvironment(), dosName);
  std::vector<std::string> paths;
  for (const auto& e : s.entries)
    if (!e.isDir) paths.push_back(s.hostDir + "/" + e.hostName);
  // FileNotFound is let through to the empty check below, which reports it in the same words as a
  // match of nothing but directories.
  if (s.error != dosfs::Error::None && s.error != dosfs::Error::FileNotFound)
    throw Failure(dosName, reasonFor(s.error));
  if (paths.empty()) throw Failure(dosName, "file not found");
  return paths;
}

void refuseOutputAsInput(int fd, const std::string& shownName) {
  // Compares device and inode, so the same file is recognised under another name or link. When
  // standard output is a terminal, a pipe or a device, nothing is refused.
  struct stat in, out;
  if (::fstat(fd, &in) != 0 || ::fstat(1, &out) != 0 || !S_ISREG(out.st_mode)) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    // The caller never gets the descriptor back once this throws, so it is closed here; 0 to 2
    // stay open for the process.
    if (fd > 2) ::close(fd);
    throw Failure(shownName, "input file is output file");
  }
}

int openHost(const std::string& hostPath, const std::string& shownName) {
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure(shownName, systemReason(errno));
  struct stat st;
  // Opening a directory read-only succeeds, so it has to be told apart here, before a read fails
  // on it.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw Failure(shownName, "is a directory");
  }
  refuseOutputAsInput(fd, shownName);
  return fd;
}

// The caller owns the descriptors returned. Each failure names dosName as typed, even when one of
// several wildcard matches is the cause.
std::vector<int> openAll(const std::string& dosName) {
  if (dosName == "-") return refuseOutputAsInput(0, "standard input"), std::vector<int>{0};
  std::vector<int> fds;
  for (const auto& path : inputFiles(dosName)) fds.push_back(openHost(path, dosName));
  return fds;
}

int openInput(const std::string& dosName) {
  return openHost(resolveInput(dosName), dosName);
}

std::string outputPath(const std::string& dosName) {
  dosfs::Resolved r = dosfs::resolve(dosfs::Drives::fromEnvironment(), dosName);
  if (nameTooLong(dosName)) throw Failure(dosName, "file name too long");
  // A missing file is no error for a name about to be created; a bad drive or directory still is.
  if (r.error == dosfs::Error::FileNotFound) r.error = dosfs::Error::None;
  if (r.error != dosfs::Error::None) throw Failure(dosName, reasonFor(r.error));
  return r.hostPath;
}

Sink stdoutSink() {
  return [](std::string_view s) { Out::get().write(s); };
}

Out& Out::get() {
  static Out out;
  return out;
}

void Out::probe() {
  probed_ = true;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return;
  if (S_ISREG(st.st_mode)) {
    int flags = ::fcntl(fd_, F_GETFL);
    append_ = flags >= 0 && (flags & O_APPEND);
    start_ = append_ ? st.st_size : ::lseek(fd_, 0, SEEK_CUR);
    regular_ = flags >= 0 && start_ >= 0;
    keep_ = std::max<off_t>(start_, st.st_size);
  }
  if (!S_ISFIFO(st.st_mode)) return;
  pipe_ = true;
  if (::fcntl(fd_, F_GETPIPE_SZ) < kPipeSize) ::fcntl(fd_, F_SETPIPE_SZ, kPipeSize);
  int size = ::fcntl(fd_, F_GETPIPE_SZ);
  if (size > 0) limit_ = std::clamp<size_t>(static_cast<size_t>(size) / 4, 4096, sizeof buf_);
}

void Out::write(std::string_view s) {
  if (!probed_) probe();
  // A piece this large may exceed the buffer, so it is written directly, after the flush that
  // keeps the output in order. Smaller pieces always fit once the buffer is empty, because limit_
  // is never above its size.
  if (s.size() >= limit_) {
    flush();
    writeAll(s.data(), s.size());
    return;
  }
  if (len_ + s.size() > limit_) flush();
  std::memcpy(buf_ + len_, s.data(), s.size());
  len_ += s.size();
}

void Out::flush() {
  size_t n = len_;
  // Cleared before the write, so bytes whose write throws are not sent again by a later flush.
  len_ = 0;
  writeAll(buf_, n);
}

bool Out::takesPages() {
  if (!probed_) probe();
  return pipe_;
}

void Out::give(const GivenPages& pages) {
  // Keeps earlier output ahead of the pages. It also settles pipe_, since writeAll probes even
  // when nothing is buffered.
  flush();
  std::string_view s = pages.view();
  while (pipe_ && splices_ && !s.empty()) {
    iovec v{const_cast<char*>(s.data()), std::min(s.size(), limit_)};
    ssize_t w = ::vmsplice(fd_, &v, 1, 0);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EPIPE) throw ClosedPipe{};
    if (w < 0 && (errno == EINVAL || errno == ENOSYS || errno == EPERM)) {
      splices_ = false;  // not allowed here: written as any output
      break;
    }
    if (w < 0) throw Failure("standard output", "write error: " + systemReason(errno));
    // The pipe may take fewer bytes than offered; the loop goes on with the rest, and whatever
    // remains after a refusal is written normally below.
    s.remove_prefix(static_cast<size_t>(w));
  }
  writeAll(s.data(), s.size());
}

void Out::cutBack() {
  if (!regular_ || !wrote_) return;
  wrote_ = false;
  if (append_) {
    // Only while the file ends where this tool's last write left it: what is past that another
    // program appended meanwhile, and the file is left as it is.
    struct stat st;
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || ::fstat(fd_, &st) != 0 || st.st_size != at) return;
  }
  if (::ftruncate(fd_, keep_) == 0) ::lseek(fd_, start_, SEEK_SET);
}

void Out::writeAll(const char* p, size_t n) {
  if (!probed_) probe();
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w > 0) wrote_ = true;
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EPIPE) throw ClosedPipe{};
    if (w < 0) throw Failure("standard output", "write error: " + systemReason(errno));
    p += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace kit
