// The index's writer, its section hashes and its temporary files.
#include "kit/korpix/index_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kit/common/tool.h"
#include "kit/common/word_table.h"
#include "kit/korpix/index.h"

namespace korpix::kix {
namespace {

// Hasher::add and sectionHash must cut at this same size, since the cuts are part of the hash:
// another value changes the hash of longer input.
constexpr size_t kPiece = 64 << 10;

// A write may take only part of the bytes, so p and n move on by what was taken until nothing is
// left.
void writeAll(int fd, const char* p, size_t n, const char* what) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) throw kit::Failure(what, "write error: " + kit::systemReason(errno));
    p += w, n -= static_cast<size_t>(w);
  }
}

void putU64(std::string& s, uint64_t v) {
  s.append(reinterpret_cast<const char*>(&v), 8);
}

}  // namespace

uint64_t sectionHash(std::string_view bytes) {
  Hasher h;  // the pieces hashed where they lie, as add() takes whole pieces
  // The test is > and not >=, so input of exactly 64 KiB falls to the last call below. 150,000
  // bytes give pieces of 65,536, 65,536 and 18,928, the same cuts that add() and done() make;
  // empty input returns the starting state.
  for (; bytes.size() > kPiece; bytes.remove_prefix(kPiece)) h.piece(bytes.substr(0, kPiece));
  if (!bytes.empty()) h.piece(bytes);
  return h.done();
}

void Hasher::piece(std::string_view p) {
  // Each piece is mixed into the state left by the one before, so the order of pieces counts.
  h_ = (h_ ^ kit::hashWord(p)) * 0x9E3779B97F4A7C15ull;
  h_ ^= h_ >> 29;
}

void Hasher::add(std::string_view s) {
  while (!s.empty()) {
    // A piece is hashed in place only when nothing is buffered; otherwise the cuts would depend on
    // how the caller split its bytes. With 10 bytes waiting and 70,000 arriving, 65,526 complete
    // the piece and 4,474 stay in buf_.
    if (buf_.empty() && s.size() >= kPiece) {
      piece(s.substr(0, kPiece));
      s.remove_prefix(kPiece);
      continue;
    }
    size_t n = std::min(kPiece - buf_.size(), s.size());
    buf_.append(s.substr(0, n));
    s.remove_prefix(n);
    if (buf_.size() == kPiece) piece(buf_), buf_.clear();
  }
}

uint64_t Hasher::done() {
  if (!buf_.empty()) piece(buf_), buf_.clear();
  uint64_t h = h_;
  // Back to the starting state, which must equal the initializer of h_, so that one Hasher serves
  // section after section.
  h_ = 0x6A09E667F3BCC909ull;
  return h;
}

Writer::Writer(int fd, std::string_view corpus) : fd_(fd) {
  std::string pre(kMagic, sizeof kMagic);
  uint32_t v[2] = {kVersion, static_cast<uint32_t>(corpus.size())};
  pre.append(reinterpret_cast<const char*>(v), sizeof v);
  putU64(pre, sectionHash(corpus));
  // No section is open yet (current_ is 0), so the preamble enters the page hashes but no section
  // hash.
  put(pre);
  begin(kCorpus);
  put(corpus);
  end();
}

void Writer::begin(uint32_t section) {
  current_ = section;
  start_ = offset_;
}

void Writer::hashPages(std::string_view s) {
  while (!s.empty()) {
    // Pages run on from the index's first byte across section borders, so one page may hold the
    // end of one section and the start of the next.
    if (page_.empty() && s.size() >= kPage) {
      pageHashes_.push_back(static_cast<uint32_t>(kit::hashWord(s.substr(0, kPage))));
      s.remove_prefix(kPage);
      continue;
    }
    size_t n = std::min<size_t>(kPage - page_.size(), s.size());
    page_.append(s.substr(0, n));
    s.remove_prefix(n);
    if (page_.size() == kPage)
      pageHashes_.push_back(static_cast<uint32_t>(kit::hashWord(page_))), page_.clear();
  }
}

void Writer::put(std::string_view s) {
  // The sections under page hashes need no hash of their own.
  if (paged_) hashPages(s);
  if (current_ && (!paged_ || current_ == kCorpus)) hash_.add(s);
  offset_ += s.size();
  // What is buffered goes out before a large s is written directly, or the bytes would land out of
  // order.
  if (buf_.size() + s.size() > (1 << 20)) flush();
  if (s.size() >= (1 << 20))
    writeAll(fd_, s.data(), s.size(), "standard output");
  else
    buf_.append(s);
}

void Writer::end() {
  uint32_t head[2] = {current_, 0};
  toc_.append(reinterpret_cast<const char*>(head), sizeof head);
  putU64(toc_, start_);
  putU64(toc_, offset_ - start_);
  // Also resets hash_ for the next section. For a section covered by page hashes alone, nothing
  // was added and this is the starting value.
  putU64(toc_, hash_.done());
  ++sections_;
  current_ = 0;
}

void Writer::finish(uint64_t rules) {
  if (!page_.empty()) pageHashes_.push_back(static_cast<uint32_t>(kit::hashWord(page_)));
  // Paging stops before the table is put: hashPages would otherwise append to pageHashes_ while
  // put() still reads a view of it. The table gets a section hash instead.
  page_.clear(), paged_ = false;
  begin(kPageHash);
  put(bytesOf(pageHashes_));
  end();
  uint64_t tocAt = offset_;
  put(toc_);
  std::string t;
  putU64(t, rules);
  putU64(t, tocAt);
  putU64(t, sections_);
  // After end() current_ is 0, so put() did not hash the table of sections; it is hashed here.
  putU64(t, sectionHash(toc_));
  putU64(t, offset_ + kTrailer);
  t.append(kEndMagic, sizeof kEndMagic);
  put(t);
  flush();
}

void Writer::flush() {
  writeAll(fd_, buf_.data(), buf_.size(), "standard output");
  buf_.clear();
}

Spill::Spill() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/korpix-XXXXXX";
  fd_ = ::mkstemp(path.data());
  if (fd_ < 0)
    throw kit::Failure(path, "cannot make a temporary file: " + kit::systemReason(errno));
  ::unlink(path.c_str());
}

Spill::~Spill() {
  if (fd_ >= 0) ::close(fd_);
}

void Spill::put(std::string_view s) {
  buf_.append(s);
  if (buf_.size() >= (1 << 20)) flush();
}

// read() sees only the file, so bytes still in buf_ must be flushed before they are read back.
void Spill::flush() {
  writeAll(fd_, buf_.data(), buf_.size(), "temporary file");
  size_ += buf_.size();
  buf_.clear();
}

void Spill::read(uint64_t at, char* dst, size_t n) const {
  while (n > 0) {
    // pread leaves the file position alone, so later flushes still write at the end.
    ssize_t r = ::pread(fd_, dst, n, static_cast<off_t>(at));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) throw kit::Failure("temporary file", "read error: " + kit::systemReason(errno));
    dst += r, at += static_cast<uint64_t>(r), n -= static_cast<size_t>(r);
  }
}

void Spill::copyTo(Writer& w, uint64_t at, uint64_t n) const {
  SpillReader r(*this, at, n);
  r.copyTo(w, n);
}

void SpillReader::fill() {
  if (!buf_) {
    // left_ only shrinks, so the size chosen at the first fill is enough for later ones. A stretch
    // of 100,000 bytes comes as 65,536, then 34,464; a further fill throws.
    cap_ = static_cast<size_t>(std::min<uint64_t>(1 << 16, left_));
    buf_.reset(new char[std::max<size_t>(cap_, 1)]);
  }
  len_ = static_cast<size_t>(std::min<uint64_t>(cap_, left_));
  if (len_ == 0) throw kit::Failure("temporary file", "read past its end");
  s_.read(at_, buf_.get(), len_);
  at_ += len_, left_ -= len_, pos_ = 0;
}

void SpillReader::take(char* dst, size_t n) {
  while (n > 0) {
    if (pos_ == len_) fill();
    size_t k = std::min(n, len_ - pos_);
    std::memcpy(dst, buf_.get() + pos_, k);
    pos_ += k, dst += k, n -= k;
  }
}

// Used near the buffer's end, where a code may straddle two fills; take() and slowVarint() refill
// between bytes. The bytes 193, 5 give 192 + 256 + 5 = 453.
uint64_t SpillReader::slowCode() {
  char b[10];
  take(b, 1);
  auto first = static_cast<uint8_t>(b[0]);
  size_t n = first < kOneByte ? 1 : first < 0xFF ? 2 : 1;
  if (n == 2) take(b + 1, 1);
  if (first == 0xFF) return slowVarint() + kTwoBytes;
  const char* p = b;
  uint64_t v = 0;
  getCode(p, b + n, v);
  return v;
}

uint64_t SpillReader::slowVarint() {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    if (pos_ == len_) fill();
    auto b = static_cast<uint8_t>(buf_[pos_++]);
    // The low seven bits come first: 0xAC, 0x02 give 44 + (2 << 7) = 300.
    v |= uint64_t{b & 0x7Fu} << shift;
    if (b < 0x80) return v;
  }
}

void SpillReader::copyTo(Writer& w, uint64_t n, Hasher* h) {
  while (n > 0) {
    if (pos_ == len_) fill();
    size_t k = static_cast<size_t>(std::min<uint64_t>(n, len_ - pos_));
    // The view lasts only until the next fill(); put() and add() have copied, written or hashed
    // its bytes by the time they return.
    w.put(std::string_view(buf_.get() + pos_, k));
    if (h) h->add(std::string_view(buf_.get() + pos_, k));
    pos_ += k, n -= k;
  }
}

}  // namespace korpix::kix
