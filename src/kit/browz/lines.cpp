// Piece boundaries found by bounded scans around a position, and the line-count index.
#include "kit/browz/lines.h"

#include <unistd.h>

#include <algorithm>

namespace browz {

uint64_t Lines::cutAfter(uint64_t start, uint64_t lineEnd) {
  if (lineEnd - start <= maxPiece_) return lineEnd;
  uint64_t cut = start + maxPiece_;
  // Never split a UTF-8 sequence between two pieces.
  for (int i = 0; i < 3 && cut > start + 1 && (src_.at(cut) & 0xC0) == 0x80; ++i) --cut;
  return cut;
}

Piece Lines::piece(uint64_t start) {
  uint64_t limit = std::min(size(), start + maxPiece_ + 1);
  uint64_t nl = src_.findForward('\n', start, limit);
  if (nl < limit) return {start, static_cast<uint32_t>(nl - start), nl + 1, true};
  uint64_t cut = cutAfter(start, limit == size() ? size() : start + maxPiece_ + 1);
  return {start, static_cast<uint32_t>(cut - start), cut, false};
}

uint64_t Lines::pieceStartOf(uint64_t pos) {
  if (size() == 0) return 0;
  pos = std::min(pos, size() - 1);
  uint64_t limit = pos > backScan_ ? pos - backScan_ : 0;
  uint64_t nl = src_.findBackward('\n', pos, limit);
  uint64_t s;
  if (nl != kNone)
    s = nl + 1;
  else if (limit == 0)
    s = 0;
  else
    s = pos - pos % maxPiece_;  // the line start is too far back: fixed offsets stand in
  for (Piece p = piece(s); p.next <= pos; p = piece(s)) s = p.next;
  return s;
}

std::optional<uint64_t> Lines::previous(uint64_t start) {
  if (start == 0) return std::nullopt;
  return pieceStartOf(start - 1);
}

uint64_t Lines::lastPiece() {
  return size() == 0 ? 0 : pieceStartOf(size() - 1);
}

std::string Lines::text(const Piece& p) {
  std::string t = src_.read(p.start, p.length);
  if (p.endsLine && !t.empty() && t.back() == '\r') t.pop_back();
  return t;
}

bool LineIndex::step(uint64_t bytes) {
  std::string buf(stretch_, '\0');
  for (uint64_t done = 0; done < bytes && !complete(); done += stretch_) {
    uint64_t end = std::min(src_.size(), covered_ + stretch_);
    ssize_t got = ::pread(src_.fd(), buf.data(), static_cast<size_t>(end - covered_),
                          static_cast<off_t>(covered_));
    if (got <= 0) {  // the file shrank or cannot be read: count no further
      covered_ = src_.size();
      break;
    }
    before_.push_back(total_);
    total_ += static_cast<uint64_t>(std::count(buf.data(), buf.data() + got, '\n'));
    covered_ = end;
  }
  return !complete();
}

uint64_t LineIndex::countIn(uint64_t from, uint64_t to) {
  uint64_t n = 0;
  for (uint64_t p = src_.findForward('\n', from, to); p < to; p = src_.findForward('\n', p + 1, to))
    ++n;
  return n;
}

std::optional<uint64_t> LineIndex::lineOf(uint64_t pos) {
  pos = std::min(pos, src_.size());
  uint64_t i = pos / stretch_;
  if (i >= before_.size()) return std::nullopt;
  return before_[i] + countIn(i * stretch_, pos) + 1;
}

std::optional<uint64_t> LineIndex::startOfLine(uint64_t n) {
  if (n == 0 || src_.size() == 0) return std::nullopt;
  if (n == 1) return 0;
  uint64_t k = n - 1;  // line ends to pass
  while (total_ < k && step()) {
  }
  if (total_ < k) return std::nullopt;
  auto it = std::upper_bound(before_.begin(), before_.end(), k - 1);
  uint64_t i = static_cast<uint64_t>(it - before_.begin()) - 1;
  uint64_t p = i * stretch_;
  for (uint64_t left = k - before_[i];; --left) {
    p = src_.findForward('\n', p, src_.size()) + 1;
    if (left == 1) break;
  }
  if (p >= src_.size()) return std::nullopt;
  return p;
}

uint64_t LineIndex::lineCount() {
  while (step()) {
  }
  bool openLast = src_.size() > 0 && src_.at(src_.size() - 1) != '\n';
  return total_ + (openLast ? 1 : 0);
}

}  // namespace browz
