// KARTO's core: how often each character of a text occurs, and the table with its bar graph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/common/chunks.h"
#include "kit/common/tool.h"

namespace karto {

extern const kit::ToolInfo kInfo;

struct CharCount {
  char32_t cp;
  uint64_t count;
};

struct Tally {
  std::vector<CharCount> chars;  // in code point order, only those that occur
  uint64_t total = 0;            // characters
  uint64_t bytes = 0;
};

// Counts the characters of the text: UTF-8 where valid, other bytes as code page 437.
Tally countChars(kit::ChunkSource& text, unsigned workers);

// The table: a heading naming the file, one row per character (control characters and the
// blank by name) with its code, count, share and a bar scaled to the largest count, then totals.
void writeTable(const Tally& tally, const std::string& name, const kit::Sink& out);

// The program: "QX", or a file name.
int main(const kit::Args& args);

}  // namespace karto
