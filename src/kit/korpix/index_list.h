// The positions lists of the corpus index: a list's numbers in increasing order, each gap in a
// Rice code whose parameter follows from the list's length and the corpus's (a word's gaps are
// near enough to geometric that this comes within a few per cent of their entropy), and an
// entry point every kSkip numbers at the list's end, so that a list is entered anywhere.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace korpix::kix {

inline constexpr uint64_t kSkip = 256;    // numbers between two entry points
inline constexpr size_t kSkipEntry = 16;  // an entry point: the number, then the bit it ends at

// The first i in [lo, hi) for which below(i) is false, where below holds for a leading run only.
template <class Below>
uint64_t firstNotBelow(uint64_t lo, uint64_t hi, Below below) {
  while (lo < hi) {
    uint64_t mid = lo + (hi - lo) / 2;
    if (below(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The Rice parameter of a list of n numbers below N: about log2 of ln 2 times the mean gap.
inline unsigned riceBits(uint64_t N, uint64_t n) {
  if (n == 0) return 0;
  uint64_t m = N / n / 16 * 11 + N / n % 16 * 11 / 16;
  return m ? static_cast<unsigned>(std::bit_width(m)) - 1 : 0;
}

// The entry points a list of n numbers has.
inline uint64_t skipsOf(uint64_t n) {
  return n ? (n - 1) / kSkip : 0;
}

// Writes one list into out (whole bytes as they are made), then its entry points.
class ListWriter {
 public:
  ListWriter(std::string& out, uint64_t N, uint64_t n) : out_(out), k_(riceBits(N, n)) {}
  void add(uint64_t v) {
    uint64_t g = count_ ? v - last_ - 1 : v;  // the first from -1
    uint64_t q = g >> k_;
    for (; q >= 32; q -= 32) bits(0, 32);
    bits(uint64_t{1} << q, static_cast<unsigned>(q) + 1);
    uint64_t r = g & ((uint64_t{1} << k_) - 1);
    if (k_ > 32) bits(r & 0xFFFFFFFF, 32), r >>= 32;
    if (k_) bits(r, k_ > 32 ? k_ - 32 : k_);
    last_ = v;
    if (++count_ % kSkip == 1 && count_ > 1) skips_.push_back({v, written_});
  }
  // Ends the list: the last byte padded, the entry points after it.
  void finish() {
    out_.append(reinterpret_cast<const char*>(&acc_), (used_ + 7) / 8);
    acc_ = 0, used_ = 0;
    for (const Skip& s : skips_) out_.append(reinterpret_cast<const char*>(&s), sizeof s);
    skips_.clear();
  }

 private:
  // Appends the n low bits of v (n <= 33), whole words of 64 bits as they fill.
  void bits(uint64_t v, unsigned n) {
    written_ += n;
    acc_ |= v << used_;
    if (used_ + n < 64) {
      used_ += n;
      return;
    }
    out_.append(reinterpret_cast<const char*>(&acc_), 8);
    unsigned over = used_ + n - 64;
    acc_ = over ? v >> (n - over) : 0;
    used_ = over;
  }
  struct Skip {
    uint64_t value, bit;
  };
  std::string& out_;
  unsigned k_;
  uint64_t acc_ = 0;
  unsigned used_ = 0;
  uint64_t written_ = 0, count_ = 0, last_ = 0;
  std::vector<Skip> skips_;
};

// What checks the bytes of the index before they are read: a list calls need() for each stretch
// of bytes before it reads it.
class PageGuard {
 public:
  virtual void need(const char* p, size_t n) const = 0;

 protected:
  ~PageGuard() = default;
};

// Reads one list from its bytes [begin, end), which must be followed by 8 readable bytes.
// Every number read is checked to lie below N and within the list; bad() tells when not.
class ListReader {
 public:
  ListReader() = default;
  ListReader(const char* begin, const char* end, uint64_t n, uint64_t N, const PageGuard* guard)
      : p_(begin), n_(n), N_(N), k_(riceBits(N, n)), guard_(guard) {
    uint64_t skipBytes = skipsOf(n) * kSkipEntry;
    if (static_cast<uint64_t>(end - begin) < skipBytes) {
      bad_ = true, n_ = 0;
      return;
    }
    skips_ = end - skipBytes;
    limit_ = static_cast<uint64_t>(skips_ - begin) * 8;
  }
  uint64_t size() const { return n_; }
  bool bad() const { return bad_; }
  // The next number; false at the end of the list (or when it is damaged).
  bool next(uint64_t& v) {
    if (read_ >= n_ || bad_) return false;
    uint64_t q = 0;
    for (;;) {
      if (bit_ >= limit_) return fail();
      if ((bit_ >> 3) >= checked_) guarded();
      uint64_t w = window();
      if (w) {
        auto z = static_cast<unsigned>(std::countr_zero(w));
        q += z, bit_ += z + 1;
        break;
      }
      q += 64 - (bit_ & 7), bit_ += 64 - (bit_ & 7);
    }
    uint64_t r = 0;
    if (k_) r = window() & ((uint64_t{1} << k_) - 1), bit_ += k_;
    if (q > (N_ >> k_) || bit_ > limit_) return fail();
    uint64_t g = q << k_ | r;
    v = read_ ? last_ + 1 + g : g;
    if (v >= N_ || v < last_) return fail();
    last_ = v, ++read_;
    return true;
  }
  // Moves on to the first number at least `target` (false when there is none).
  bool seek(uint64_t target, uint64_t& v) {
    if (read_ > 0 && last_ >= target && read_ <= n_) return v = last_, true;
    // The last entry point before the target, when it lies ahead.
    uint64_t lo = firstNotBelow(0, skipsOf(n_), [&](uint64_t i) { return skip(i).value < target; });
    // Entry point i holds number (i + 1) * kSkip of the list.
    if (lo > 0 && lo * kSkip + 1 > read_) {
      Skip s = skip(lo - 1);
      if (s.bit > limit_ || s.value >= N_ || (read_ && s.value < last_)) return fail();
      bit_ = s.bit, last_ = s.value, read_ = lo * kSkip + 1;
    }
    while (next(v))
      if (v >= target) return true;
    return false;
  }
  // Whether every number was read and the bits end where the entry points begin.
  bool whole() const { return !bad_ && read_ == n_ && (limit_ - bit_) < 8; }

 private:
  struct Skip {
    uint64_t value, bit;
  };
  static constexpr uint64_t kStretch = 4096;
  void guarded() {
    if (guard_) guard_->need(p_ + (bit_ >> 3), kStretch + 16);
    checked_ = (bit_ >> 3) + kStretch;
  }
  Skip skip(uint64_t i) const {
    if (guard_) guard_->need(skips_ + i * kSkipEntry, kSkipEntry);
    Skip s;
    std::memcpy(&s, skips_ + i * kSkipEntry, sizeof s);
    return s;
  }
  uint64_t window() const {
    uint64_t w;
    std::memcpy(&w, p_ + (bit_ >> 3), 8);
    return w >> (bit_ & 7);
  }
  bool fail() {
    bad_ = true;
    return false;
  }
  const char* p_ = nullptr;
  const char* skips_ = nullptr;
  uint64_t n_ = 0, N_ = 0, limit_ = 0, bit_ = 0, read_ = 0, last_ = 0;
  unsigned k_ = 0;
  const PageGuard* guard_ = nullptr;
  uint64_t checked_ = 0;  // bytes from p_ the guard has seen
  bool bad_ = false;
};

}  // namespace korpix::kix
