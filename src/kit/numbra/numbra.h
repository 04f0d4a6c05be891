// NUMBRA's core: the counts of a text (characters, words, sentences, lines, letters) and the
// short report written to the screen.
#pragma once

#include <cstdint>
#include <string>

#include "kit/common/chunks.h"
#include "kit/common/tool.h"

namespace numbra {

extern const kit::ToolInfo kInfo;

struct Counts {
  uint64_t chars = 0;  // characters, line ends not counted
  uint64_t words = 0;
  uint64_t letters = 0;    // letters and digits of the words (no marks, apostrophes, hyphens)
  uint64_t sentences = 0;  // a last sentence without its closing mark counts too
  uint64_t lines = 0;
};

Counts countText(kit::ChunkSource& text, unsigned workers);

// The report: seven lines of at most 40 columns (wider only for counts past eight digits).
std::string report(const Counts& c, const std::string& name);

// The program: "/QX", or "/A file".
int main(const kit::Args& args);

}  // namespace numbra
