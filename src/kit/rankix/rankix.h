// RANKIX's core: the word frequency list and the word index of a text, counted on all cores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/common/chunks.h"
#include "kit/common/placed_out.h"
#include "kit/common/tool.h"

namespace rankix {

extern const kit::ToolInfo kInfo;

// The frequency list: one line per distinct word in byte order of the words, the count
// right-justified in a field as wide as the largest count (at least 7), two blanks, the word.
// Every line has the same field, so a reverse byte sort ranks the most frequent first.
void frequencyList(kit::ChunkSource& text, unsigned workers, const kit::Sink& out);

// The word index: every distinct word in byte order with the numbers of the lines where it
// occurs (each line once), wrapped to fit 80 columns under a column of words.
void wordIndex(kit::ChunkSource& text, unsigned workers, const kit::Sink& out);
// The same index put into a regular output file, laid out and copied in by all the workers.
void placedWordIndex(kit::ChunkSource& text, unsigned workers, kit::PlacedOut& out);

// The program: "QX", "/F file", "/I file" (standard input when the file is left out).
int main(const kit::Args& args);

}  // namespace rankix
