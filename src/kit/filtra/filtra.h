// FILTRA: the table-driven filter and the concordance, from standard input to standard output.
#pragma once

#include <string>
#include <string_view>

#include "kit/common/tool.h"
#include "kit/filtra/convert.h"
#include "kit/filtra/lines.h"

namespace filtra {

// A table (or none) with /A and /W applied to text arriving in chunks of any size.
class Filter {
 public:
  Filter(const Table* table, bool ascii, bool wordstar, kit::Sink sink);
  void feed(std::string_view text, bool final);
  // True when only characters are converted and a text cut at line ends may be converted on
  // many threads (convertInParallel).
  bool splitsByLines() const { return !lines_.active() && conv_.cutsAtLineEnds(); }

 private:
  Converter conv_;
  LineStage lines_;
  kit::Sink sink_;
  std::string out_;
};

extern const kit::ToolInfo kInfo;

// The tool's body: reads the switches and the first argument, then streams standard input.
int runFiltra(const kit::Args& args);

}  // namespace filtra
