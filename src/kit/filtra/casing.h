// Full Unicode case: the mappings of one character to several (the rest are utf8proc's simple
// mappings) and the Cased and Case_Ignorable properties that tell a final capital sigma.
#pragma once

#include <cstddef>
#include <string>

namespace filtra {

namespace casing_data {
struct Special {
  char32_t cp;
  const char* utf8;
};
struct Range {
  char32_t first, last;
};
struct Table {
  const Special* upper;
  size_t upperCount;
  const Special* lower;
  size_t lowerCount;
  const Range* cased;
  size_t casedCount;
  const Range* ignorable;
  size_t ignorableCount;
};
extern const Table kTables;
}  // namespace casing_data

// Appends the full upper-case (or lower-case) form of a character: several characters for
// some (ß gives SS); a capital sigma is left to the caller, which knows its neighbours.
void appendUpper(std::string& out, char32_t cp);
void appendLower(std::string& out, char32_t cp);

bool isCased(char32_t cp);
bool isCaseIgnorable(char32_t cp);

}  // namespace filtra
