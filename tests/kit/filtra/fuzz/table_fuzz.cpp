// Fuzz target: any bytes as a table file, and the table found good applied to a sample text; any
// bytes as a search list, and the list found good used on the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/common/tool.h"
#include "kit/filtra/filtra.h"
#include "kit/filtra/kwic.h"
#include "kit/filtra/table.h"

namespace {

const std::string kText =
    "\xFFWPC\x10\x00\x00\x00 header...In the beginning \xC3\xA9t\xC3\xA9 God \x82\x0D\x0A"
    "\xD0\x01\x02\x00xy, the \xCE\xA3\xCE\xA3 Lord's \x8D\x0Aend.\n.pa\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string sink;
  auto append = [&](std::string_view s) { sink.append(s); };
  try {
    filtra::Table t = filtra::parseTable(bytes, "FUZZ.TBL");
    for (size_t chunk : {size_t(1), size_t(5), kText.size()}) {
      filtra::Filter f(&t, chunk == 5, chunk == 1, append);
      for (size_t i = 0; i < kText.size(); i += chunk) f.feed(kText.substr(i, chunk), false);
      f.feed({}, true);
    }
  } catch (const kit::Failure&) {
  }
  try {
    auto list = filtra::parseSearchList(bytes, "FUZZ.LST");
    filtra::KwicOptions o;
    o.ascii = o.wordstar = o.entryFirst = o.everyOccurrence = true;
    filtra::Concordance c(list, o, append);
    c.feed(kText, false);
    c.feed({}, true);
  } catch (const kit::Failure&) {
  }
  return 0;
}
