// Lines of a lazily read file: where a line starts and ends around any byte position, with
// very long lines cut into pieces so that no step ever scans more than a bounded stretch; and
// a sparse index of line counts, built a little at a time, that turns positions into line
// numbers and line numbers into positions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/browz/source.h"

namespace browz {

// A line longer than this is shown as several pieces, each starting on a fresh row.
inline constexpr uint32_t kMaxPiece = 16 * 1024;
// How far back a line start is looked for; past it, pieces are placed at fixed offsets.
inline constexpr uint32_t kMaxBackScan = 1024 * 1024;

// One piece: the bytes [start, start + length) without the line end; `next` is where the next
// piece starts (size() at the end); `endsLine` tells whether a line end follows.
struct Piece {
  uint64_t start = 0;
  uint32_t length = 0;
  uint64_t next = 0;
  bool endsLine = false;
};

class Lines {
 public:
  explicit Lines(FileSource& src, uint32_t maxPiece = kMaxPiece, uint32_t backScan = kMaxBackScan)
      : src_(src), maxPiece_(maxPiece), backScan_(backScan) {}

  uint64_t size() const { return src_.size(); }
  Piece piece(uint64_t start);                       // start must be a piece start below size()
  uint64_t pieceStartOf(uint64_t pos);               // the piece that holds the byte at pos
  std::optional<uint64_t> previous(uint64_t start);  // the piece before, if any
  uint64_t lastPiece();              // start of the last piece (0 for an empty file)
  std::string text(const Piece& p);  // the piece's bytes, a CR before the line end dropped

 private:
  uint64_t cutAfter(uint64_t start, uint64_t lineEnd);
  FileSource& src_;
  uint32_t maxPiece_, backScan_;
};

// Counts of line ends per stretch of the file, extended in steps from the front.
class LineIndex {
 public:
  explicit LineIndex(FileSource& src, uint32_t stretch = 64 * 1024)
      : src_(src), stretch_(stretch) {}

  bool complete() const { return covered_ >= src_.size(); }
  uint64_t covered() const { return covered_; }
  // Counts the next stretches, reading about `bytes` bytes; returns false once complete.
  bool step(uint64_t bytes = 4 * 1024 * 1024);

  // Line number (from 1) of the line holding pos, when the index has reached pos.
  std::optional<uint64_t> lineOf(uint64_t pos);
  // Start of line n (from 1); extends the index as far as needed. Past the last line: nothing.
  std::optional<uint64_t> startOfLine(uint64_t n);
  // Number of lines in the file (a last line without a line end counts); completes the index.
  uint64_t lineCount();

 private:
  uint64_t countIn(uint64_t from, uint64_t to);
  FileSource& src_;
  uint32_t stretch_;
  std::vector<uint64_t> before_;  // line ends before the start of each counted stretch
  uint64_t covered_ = 0, total_ = 0;
};

}  // namespace browz
