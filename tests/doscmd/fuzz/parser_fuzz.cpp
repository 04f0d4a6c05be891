// libFuzzer target: any bytes as a command line must parse without a crash, and every stage
// must come back with a program name, input only on the first and output only on the last.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "doscmd/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  doscmd::ParsedLine p = doscmd::parseLine(line);
  if (!p.error.empty() && !p.stages.empty()) std::abort();
  for (size_t i = 0; i < p.stages.size(); ++i) {
    const doscmd::Stage& s = p.stages[i];
    if (s.program.empty()) std::abort();
    if (s.input && i != 0) std::abort();
    if (s.output && i + 1 != p.stages.size()) std::abort();
    for (const std::string& a : s.args)
      if (a.empty()) std::abort();
  }
  return 0;
}
