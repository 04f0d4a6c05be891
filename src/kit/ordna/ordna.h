// ORDNA's core: sorting lines by their bytes, in memory on all cores while the text fits the
// memory allowed, else through sorted runs in temporary files merged at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/common/tool.h"

namespace ordna {

extern const kit::ToolInfo kInfo;

struct Options {
  bool reverse = false;
  size_t memory = 0;     // bytes the text and its line table may take before runs go to disk
  unsigned workers = 1;  // threads sorting a batch
  std::string tempDir;   // where runs go
};

// The memory allowed: "/M:size" when given, else ORDNA_MEMORY, else a quarter of the physical
// memory (at least 64 MiB). A size is a number of bytes with an optional K, M or G.
size_t memoryLimit(const kit::Args& args);
// "512M" -> 536870912; 0 when the text is not a size.
size_t parseSize(std::string_view s);

// One line of a batch: its first eight bytes as a big-endian number, then where it is.
struct Line {
  uint64_t key;
  const char* p;
  size_t len;  // without the "\n"
};
bool lessThan(const Line& a, const Line& b);

// Sorts the lines of fd (each line ends at "\n"; a last line without one gets one) into out.
// Returns how many runs went to temporary files (0 when the text fitted in memory).
size_t sortStream(int fd, const Options& opt, const kit::Sink& out);

// The lines of a batch of text, in order; the last may lack its "\n".
std::vector<Line> splitLines(std::string_view text);
// Sorts lines on `workers` threads; reverse sorts from the largest. Equal lines keep their order.
void sortLines(std::vector<Line>& lines, bool reverse, unsigned workers);

// The program: ORDNA [/R] [/M:size] < in.
int main(const kit::Args& args);

}  // namespace ordna
