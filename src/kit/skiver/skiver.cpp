// SKIVER's core: the piece names, the size check, the streaming cutter and the files it writes.
#include "kit/skiver/skiver.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string.h>
#include <cctype>
#include <cerrno>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "kit/common/lines.h"
#include "kit/common/temporary.h"

namespace skiver {

const kit::ToolInfo kInfo = {
    "skiver", "splits a file into numbered pieces",
    "Usage: SKIVER file size [-r]\n"
    "\n"
    "Writes the file in pieces of at most `size` bytes, named like the file with the\n"
    "extensions .1, .2, ... in the file's own directory, and prints their names.\n"
    "  -r   cut only at line ends (a line longer than a piece is still cut)\n"};

namespace {

size_t nameStart(const std::string& dosName) {
  size_t sep = dosName.find_last_of(":\\/");
  return sep == std::string::npos ? 0 : sep + 1;
}

// Cuts back to the start of a character when the cut would fall inside one.
size_t characterCut(const char* p, size_t cut) {
  size_t c = cut;
  for (int back = 0; back < 3 && c > 0 && (static_cast<unsigned char>(p[c]) & 0xC0) == 0x80; ++back)
    --c;
  return c > 0 && (static_cast<unsigned char>(p[c]) & 0xC0) != 0x80 ? c : cut;
}

class Cutter {
 public:
  Cutter(uint64_t size, bool atLines, const PieceSink& sink)
      : size_(size), lines_(atLines), sink_(sink) {}
  // Takes what it can of data; returns how many bytes it used (the rest waits for more).
  size_t take(const char* p, size_t n, bool eof);
  uint64_t finish() {
    if (open_) sink_.end(count_);
    return count_;
  }

 private:
  void put(const char* p, size_t n) {
    if (!open_) sink_.begin(++count_), open_ = true, used_ = 0;
    sink_.write(std::string_view(p, n));
    used_ += n;
  }
  void close() {
    if (open_) sink_.end(count_), open_ = false;
  }
  uint64_t size_;
  bool lines_;
  const PieceSink& sink_;
  uint64_t count_ = 0, used_ = 0;
  bool open_ = false;
};

size_t Cutter::take(const char* p, size_t n, bool eof) {
  size_t at = 0;
  while (at < n) {
    if (open_ && used_ == size_) close();
    uint64_t room = open_ ? size_ - used_ : size_;
    size_t limit = static_cast<size_t>(std::min<uint64_t>(room, n - at));
    if (!lines_) {
      put(p + at, limit), at += limit;
      continue;
    }
    // The last line end within the room (a "\r" whose "\n" may follow is not cut from it).
    bool lfMayFollow = limit < n - at ? p[at + limit] == '\n' : !eof;
    if (size_t len = kit::lastLineEnd(std::string_view(p + at, limit), lfMayFollow)) {
      put(p + at, len), at += len;
    } else if (limit < room && !eof) {
      break;  // the line may still fit: wait for its end
    } else if (limit < room) {
      put(p + at, limit), at += limit;  // the last line, without a line end
    } else if (open_ && used_ > 0) {
      close();  // the line does not fit here: it starts the next piece
    } else if (limit == n - at && !eof) {
      break;  // the byte after the cut tells whether it splits a character
    } else {
      size_t cut = limit < n - at ? characterCut(p + at, limit) : limit;
      put(p + at, cut), at += cut;
      close();
    }
  }
  return at;
}

}  // namespace

std::string pieceName(const std::string& dosName, uint64_t n) {
  size_t start = nameStart(dosName);
  size_t dot = dosName.rfind('.');
  std::string stem = dot != std::string::npos && dot > start ? dosName.substr(0, dot) : dosName;
  return stem + "." + std::to_string(n);
}

uint64_t parseSize(const std::string& text) {
  uint64_t v = 0;
  bool ok = !text.empty() && text.size() <= 18;
  for (char c : text) ok = ok && c >= '0' && c <= '9', v = v * 10 + static_cast<uint64_t>(c - '0');
  if (!ok || v == 0) throw kit::Failure(text, "the size is not a positive number of bytes");
  return v;
}

uint64_t split(int fd, uint64_t size, bool atLines, const PieceSink& sink, size_t blockSize) {
  Cutter cutter(size, atLines, sink);
  std::vector<char> buf(blockSize);
  size_t have = 0;
  for (bool eof = false; !eof;) {
    if (have == buf.size()) buf.resize(buf.size() * 2);  // a line still waiting for its end
    ssize_t got = ::read(fd, buf.data() + have, buf.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw kit::Failure("", kit::systemReason(errno));
    eof = got == 0;
    have += static_cast<size_t>(got);
    size_t used = cutter.take(buf.data(), have, eof);
    std::memmove(buf.data(), buf.data() + used, have - used);
    have -= used;
  }
  return cutter.finish();
}

namespace {

struct Source {
  std::string dosName;
  int fd;
  struct stat st;
};

// Refuses a source whose own name is one of its pieces' names: it would be overwritten.
void checkNotAPiece(const Source& src) {
  size_t start = nameStart(src.dosName), dot = src.dosName.rfind('.');
  if (dot == std::string::npos || dot < start) return;
  std::string ext = src.dosName.substr(dot + 1);
  if (ext.empty() || ext[0] == '0' || ext.find_first_not_of("0123456789") != std::string::npos)
    return;
  throw kit::Failure(src.dosName, "its pieces would be named like it and overwrite it");
}

// The most pieces a source can give: each piece but the last is full, and with -r two pieces
// side by side hold more than one piece's size. No bound for a source that is not a file.
uint64_t mostPieces(const Source& src, uint64_t size, bool atLines) {
  if (!S_ISREG(src.st.st_mode)) return UINT64_MAX;
  uint64_t full = static_cast<uint64_t>(src.st.st_size) / size + 1;
  return atLines ? 2 * full + 1 : full;
}

// The numbers of the pieces of this file's name that are in its directory (NAME.1, NAME.2 ...,
// in any case), above `above` and at most `most`, with the path of each.
std::vector<std::pair<uint64_t, std::string>> pieceFiles(const Source& src, uint64_t above,
                                                         uint64_t most) {
  std::vector<std::pair<uint64_t, std::string>> found;
  std::string first = kit::outputPath(pieceName(src.dosName, 1));
  size_t slash = first.rfind('/');
  std::string dir = slash == std::string::npos ? "./" : first.substr(0, slash + 1);
  std::string stem = first.substr(slash == std::string::npos ? 0 : slash + 1);
  stem.resize(stem.size() - 1);  // "NAME." without the "1"
  DIR* d = ::opendir(dir.c_str());
  if (!d) return found;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name.size() <= stem.size() || ::strncasecmp(e->d_name, stem.c_str(), stem.size()) != 0)
      continue;
    std::string_view ext = name.substr(stem.size());
    if (ext[0] == '0' || ext.size() > 18 || ext.find_first_not_of("0123456789") != ext.npos)
      continue;
    uint64_t n = std::stoull(std::string(ext));
    if (n > above && n <= most) found.emplace_back(n, dir + e->d_name);
  }
  ::closedir(d);
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<uint64_t> piecesOnDisk(const Source& src, uint64_t above) {
  std::vector<uint64_t> numbers;
  for (const auto& [n, path] : pieceFiles(src, above, UINT64_MAX)) numbers.push_back(n);
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// Refuses, before the first piece is written, any piece name that is the source under another
// name (a hard or symbolic link in the pieces' directory).
void checkPieceLinks(const Source& src, uint64_t most) {
  for (const auto& [n, path] : pieceFiles(src, 0, most)) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && st.st_dev == src.st.st_dev && st.st_ino == src.st.st_ino)
      throw kit::Failure(pieceName(src.dosName, n), "is the file being split");
  }
}

// The temporary file a piece is being written to, removed when the run is interrupted (Ctrl-C,
// a kill, a hang-up), so that nothing half-made is left beside the pieces.
char gTemp[PATH_MAX];

void onInterrupt(int sig) {
  if (gTemp[0]) ::unlink(gTemp);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void removeTempWhenInterrupted() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
      ::signal(sig, onInterrupt);
  }
}

// Each piece is written through a hidden temporary file in its directory that takes the piece's
// name only once it is whole: a piece of the same name from an earlier run is kept until then,
// and an interrupted run leaves it as it was. A piece name that is a link is written through.
class FileSink {
 public:
  explicit FileSink(const Source& src) : src_(src) { removeTempWhenInterrupted(); }
  PieceSink sink() {
    return {[this](uint64_t n) { begin(n); }, [this](std::string_view b) { write(b); },
            [this](uint64_t) { end(); }};
  }
  void abandon() {
    if (fd_ < 0) return;
    ::close(fd_), fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    forgetTemp();
  }

 private:
  void begin(uint64_t n) {
    name_ = pieceName(src_.dosName, n);
    path_ = kit::outputPath(name_);
    struct stat st, link;
    bool exists = ::stat(path_.c_str(), &st) == 0;
    if (exists && st.st_dev == src_.st.st_dev && st.st_ino == src_.st.st_ino)
      throw kit::Failure(name_, "is the file being split");
    bool isLink =
        ::lstat(path_.c_str(), &link) == 0 && (S_ISLNK(link.st_mode) || link.st_nlink > 1);
    if (isLink) {  // its other names see the new piece, as they saw the old one
      temp_.clear();
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd_ < 0) throw kit::Failure(name_, kit::systemReason(errno));
      return;
    }
    size_t slash = path_.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path_.substr(0, slash);
    fd_ = kit::makeTemporary(dir, temp_);
    if (fd_ < 0) throw kit::Failure(name_, kit::systemReason(errno));
    if (temp_.size() < sizeof gTemp) std::memcpy(gTemp, temp_.c_str(), temp_.size() + 1);
    // The piece's mode: the old piece's, else what a new file gets.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, exists ? (st.st_mode & 07777 & ~mode_t{06000}) : (0666 & ~mask));
  }
  void write(std::string_view b) {
    while (!b.empty()) {
      ssize_t n = ::write(fd_, b.data(), b.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int e = errno;
        abandon();
        throw kit::Failure(name_, kit::systemReason(e));
      }
      b.remove_prefix(static_cast<size_t>(n));
    }
  }
  void end() {
    int rc = ::close(fd_);
    fd_ = -1;
    int e = errno;
    if (rc == 0 && !temp_.empty() && ::rename(temp_.c_str(), path_.c_str()) != 0)
      rc = -1, e = errno;
    if (rc != 0) {
      ::unlink(temp_.empty() ? path_.c_str() : temp_.c_str());
      forgetTemp();
      throw kit::Failure(name_, kit::systemReason(e));
    }
    forgetTemp();
    kit::Out::get().write(name_ + "\n");
    kit::Out::get().flush();  // shown even when a later piece fails
  }
  void forgetTemp() {
    gTemp[0] = '\0';
    temp_.clear();
  }
  const Source& src_;
  std::string name_, path_, temp_;
  int fd_ = -1;
};

// The pieces an earlier, longer split left past the last of this one: named in one line, so
// that no one takes them for pieces of this split (they are not removed: they may be files
// of their own that happen to have such names).
void reportOlderPieces(const Source& src, uint64_t pieces) {
  std::vector<uint64_t> older = piecesOnDisk(src, pieces);
  if (older.empty()) return;
  std::string names = pieceName(src.dosName, older.front());
  if (older.size() > 1) {
    bool contiguous = older.back() - older.front() + 1 == older.size();
    names += (contiguous ? " to " : " ... ") + pieceName(src.dosName, older.back());
  }
  kit::Out::get().write("skiver: " + names + ": " + std::to_string(older.size()) +
                        (older.size() == 1 ? " piece" : " pieces") +
                        " of an earlier split left beside these\n");
}

}  // namespace

int runSkiver(const kit::Args& args) {
  std::vector<std::string> words = args.words;
  bool atLines = args.has("R");
  for (auto it = words.begin(); it != words.end();)
    if (*it == "-r" || *it == "-R")
      atLines = true, it = words.erase(it);
    else if (it->size() > 1 && (*it)[0] == '-' &&
             !std::isdigit(static_cast<unsigned char>((*it)[1])))
      kit::usageError("unknown switch " + *it);
    else
      ++it;
  kit::allowSwitches(args, {"R"});
  if (words.size() != 2) kit::usageError("a file and a piece size are needed");
  uint64_t size = parseSize(words[1]);
  Source src{words[0], kit::openInput(words[0]), {}};
  ::fstat(src.fd, &src.st);
  checkNotAPiece(src);
  checkPieceLinks(src, mostPieces(src, size, atLines));
  FileSink files(src);
  uint64_t pieces = 0;
  try {
    pieces = split(src.fd, size, atLines, files.sink());
  } catch (const kit::Failure& f) {
    files.abandon();
    if (f.subject.empty()) throw kit::Failure(src.dosName, f.what(), f.status);
    throw;
  }
  ::close(src.fd);
  if (pieces == 0)
    kit::Out::get().write("skiver: " + src.dosName + ": the file is empty, nothing to split\n");
  else
    reportOlderPieces(src, pieces);
  return 0;
}

}  // namespace skiver
