// Running FILTRA's stages on strings, for the tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "kit/filtra/filtra.h"
#include "kit/filtra/kwic.h"
#include "kit/filtra/table.h"

namespace filtra_test {

// A shipped table from data/.
inline filtra::Table shipped(const std::string& name) {
  std::ifstream in(std::string(QX_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return filtra::parseTable(ss.str(), name);
}

// The filter's output for a text handed over in chunks of `chunk` bytes (0: all at once).
inline std::string filter(const filtra::Table* t, bool ascii, bool wordstar, std::string_view in,
                          size_t chunk = 0) {
  std::string out;
  filtra::Filter f(t, ascii, wordstar, [&](std::string_view s) { out.append(s); });
  if (chunk == 0) chunk = in.empty() ? 1 : in.size();
  for (size_t i = 0; i < in.size(); i += chunk) f.feed(in.substr(i, chunk), false);
  f.feed({}, true);
  return out;
}

// The concordance of a text handed over at once.
inline std::string concord(const std::vector<filtra::Entry>& list, const filtra::KwicOptions& o,
                           std::string_view text) {
  std::string out;
  filtra::Concordance c(list, o, [&](std::string_view s) { out.append(s); });
  c.feed(text, false);
  c.feed({}, true);
  return out;
}

}  // namespace filtra_test
