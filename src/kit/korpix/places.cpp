// Places in the text: the corpus's files as views, the words around a place, and the shown hit.
#include "kit/korpix/places.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "kit/common/mapped_input.h"
#include "kit/common/text.h"
#include "kit/common/tool.h"
#include "kit/korpix/corpus.h"

namespace korpix {

namespace {

// A copy of a descriptor that cannot be mapped, in a temporary file already unlinked.
int spool(int fd, const std::string& shownName) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/korpix-XXXXXX";
  int tmp = ::mkstemp(path.data());
  if (tmp < 0) throw kit::Failure(path, kit::systemReason(errno));
  ::unlink(path.c_str());
  std::vector<char> buf(1 << 20);
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw kit::Failure(shownName, "read error: " + kit::systemReason(errno));
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(tmp, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) throw kit::Failure("TMPDIR", "write error: " + kit::systemReason(errno));
      done += w;
    }
  }
  ::lseek(tmp, 0, SEEK_SET);
  return tmp;
}

// ASCII bytes that are neither letters, digits nor joiners: no word holds one.
bool separates(char c) {
  auto b = static_cast<unsigned char>(c);
  if (b >= 0x80) return false;
  bool word = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
  return !word && c != '\'' && c != '-';
}

}  // namespace

CorpusText::CorpusText(Corpus& corpus) {
  for (size_t i = 0; i < corpus.fds.size(); ++i) {
    int& fd = corpus.fds[i];
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) fd = spool(fd, corpus.shownName);
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    fds_.push_back(fd), bases_.push_back(at > 0 ? static_cast<uint64_t>(at) : 0);
    names_.push_back(corpus.names[i]);
    auto m = std::make_unique<kit::MappedInput>(fd, 1);
    if (at >= 0) ::lseek(fd, at, SEEK_SET);  // the chunks read from where the text starts
    if (!m->mapped() && ::fstat(fd, &st) == 0 && st.st_size > at)
      throw kit::Failure(corpus.names[i], "cannot map the file: not enough memory");
    views_.push_back(m->mapped() ? m->view() : std::string_view());
    maps_.push_back(std::move(m));
  }
}

CorpusText::~CorpusText() = default;

void CorpusText::release(size_t i, uint64_t from, uint64_t to) const {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  auto begin = reinterpret_cast<uintptr_t>(views_[i].data() + from);
  auto end = reinterpret_cast<uintptr_t>(views_[i].data() + to);
  begin = (begin + page - 1) / page * page;
  end = end / page * page;
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

std::string_view CorpusText::read(size_t i, uint64_t from, uint64_t to, std::string& buf) const {
  buf.resize(to - from);
  size_t got = 0;
  while (got < buf.size()) {
    ssize_t n = ::pread(fds_[i], buf.data() + got, buf.size() - got,
                        static_cast<off_t>(bases_[i] + from + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw kit::Failure(names_[i], n < 0 ? "read error: " + kit::systemReason(errno)
                                          : std::string("the file has been shortened"));
    got += static_cast<size_t>(n);
  }
  return buf;
}

void wordsIn(std::string_view text, uint64_t from, uint64_t to, std::vector<TextWord>& out) {
  std::string_view span = text.substr(from, to - from);
  kit::forEachWord(span, [&](std::string_view w, size_t at, size_t len) {
    out.push_back(TextWord{from + at, from + at + len, std::string(w)});
  });
}

uint64_t cutBefore(std::string_view text, uint64_t pos) {
  while (pos > 0 && !separates(text[pos - 1])) --pos;
  return pos;
}

uint64_t cutFrom(std::string_view text, uint64_t pos) {
  while (pos < text.size() && !separates(text[pos])) ++pos;
  return pos;
}

void wordsBefore(std::string_view text, uint64_t pos, size_t k, std::vector<TextWord>& out) {
  out.clear();
  for (uint64_t step = 256;; step *= 2) {
    uint64_t from = cutBefore(text, pos > step ? pos - step : 0);
    out.clear();
    wordsIn(text, from, pos, out);
    if (out.size() >= k || from == 0) break;
  }
  if (out.size() > k) out.erase(out.begin(), out.end() - static_cast<long>(k));
}

void wordsFrom(std::string_view text, uint64_t pos, size_t k, std::vector<TextWord>& out) {
  out.clear();
  for (uint64_t step = 256;; step *= 2) {
    uint64_t to = cutFrom(text, std::min<uint64_t>(text.size(), pos + step));
    out.clear();
    wordsIn(text, pos, to, out);
    if (out.size() >= k || to == text.size()) break;
  }
  if (out.size() > k) out.resize(k);
}

std::string displayForm(std::string_view raw) {
  std::string s;
  s.reserve(raw.size());
  const char* p = raw.data();
  const char* end = p + raw.size();
  while (p < end) {
    auto b = static_cast<unsigned char>(*p);
    if (b >= 0x80) {
      kit::appendUtf8(s, kit::decodeChar(p, end));
      continue;
    }
    ++p;
    if (b == '\r' && p < end && *p == '\n') continue;  // CR LF is one line end
    s += (b < 0x20 || b == 0x7F) ? ' ' : static_cast<char>(b);
  }
  return s;
}

Hit shownHit(std::string_view window, uint64_t windowStart, uint64_t fileSize, const Place& p) {
  Hit h;
  h.file = p.file, h.line = p.line;
  auto at = [&](uint64_t pos) { return window[pos - windowStart]; };
  auto bytes = [&](uint64_t from, uint64_t to) {
    return window.substr(from - windowStart, to - from);
  };
  uint64_t from = p.start > kContextBytes ? p.start - kContextBytes : 0;
  // Whole characters only: a window never starts or ends inside one.
  auto inside = [&](uint64_t pos) { return (static_cast<unsigned char>(at(pos)) & 0xC0) == 0x80; };
  for (int n = 0; n < 3 && from < p.start && from > 0 && inside(from); ++n) ++from;
  uint64_t to = std::min<uint64_t>(fileSize, p.end + kContextBytes);
  for (int n = 0; n < 3 && to > p.end && to < fileSize && inside(to); ++n) --to;
  h.left = displayForm(bytes(from, p.start));
  h.word = displayForm(bytes(p.start, p.end));
  h.right = displayForm(bytes(p.end, to));
  return h;
}

void contextSpan(const Place& p, uint64_t fileSize, uint64_t& from, uint64_t& to) {
  from = p.start > kContextBytes ? p.start - kContextBytes : 0;
  to = std::min<uint64_t>(fileSize, p.end + kContextBytes + 1);
}

}  // namespace korpix
