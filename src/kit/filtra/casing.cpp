// Full case mapping from the generated tables and utf8proc's simple mappings.
#include "kit/filtra/casing.h"

#include <utf8proc.h>

#include <algorithm>

#include "kit/common/text.h"

namespace filtra {
namespace {

using casing_data::kTables;

// Binary search, so the table must be sorted by cp. Null means no special mapping, and the callers
// then use the simple one. The test for n == 0 comes first because first->cp may not be read in an
// empty table.
const char* special(const casing_data::Special* first, size_t n, char32_t cp) {
  const casing_data::Special* last = first + n;
  if (n == 0 || cp < first->cp) return nullptr;
  auto it = std::lower_bound(first, last, cp,
                             [](const casing_data::Special& s, char32_t c) { return s.cp < c; });
  return it != last && it->cp == cp ? it->utf8 : nullptr;
}

// Needs ranges sorted and not overlapping: only the last one starting at or before cp can hold it.
// With 10-20 and 30-40, 25 is checked against 10-20 and fails.
bool inRanges(const casing_data::Range* first, size_t n, char32_t cp) {
  const casing_data::Range* last = first + n;
  auto it = std::upper_bound(first, last, cp,
                             [](char32_t c, const casing_data::Range& r) { return c < r.first; });
  return it != first && cp <= (it - 1)->last;
}

}  // namespace

void appendUpper(std::string& out, char32_t cp) {
  if (const char* s = special(kTables.upper, kTables.upperCount, cp)) return void(out += s);
  kit::appendUtf8(out, static_cast<char32_t>(utf8proc_toupper(static_cast<int32_t>(cp))));
}

void appendLower(std::string& out, char32_t cp) {
  if (const char* s = special(kTables.lower, kTables.lowerCount, cp)) return void(out += s);
  kit::appendUtf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<int32_t>(cp))));
}

bool isCased(char32_t cp) {
  // Setting bit 0x20 folds capitals onto small letters: 'A' 0x41 becomes 0x61, while '@' 0x40
  // becomes 0x60 and stays outside.
  if (cp < 0x80) return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
  return inRanges(kTables.cased, kTables.casedCount, cp);
}

bool isCaseIgnorable(char32_t cp) {
  return inRanges(kTables.ignorable, kTables.ignorableCount, cp);
}

}  // namespace filtra
