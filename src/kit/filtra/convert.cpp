// FILTRA's character conversion: the streaming code stripper and the converter's fast ASCII path
// with its slow path for replacements, UTF-8, code page 437 bytes, case and plain ASCII.
#include "kit/filtra/convert.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstring>

#include "dosfs/cp437.h"
#include "kit/common/text.h"

namespace filtra {

size_t utf8At(const unsigned char* p, const unsigned char* end, char32_t& cp) {
  unsigned char b = *p;
  if (b < 0x80) return cp = b, 1;
  size_t len;
  char32_t v, min;
  if (b >= 0xC2 && b <= 0xDF)
    len = 2, v = b & 0x1F, min = 0x80;
  else if (b >= 0xE0 && b <= 0xEF)
    len = 3, v = b & 0x0F, min = 0x800;
  else if (b >= 0xF0 && b <= 0xF4)
    len = 4, v = b & 0x07, min = 0x10000;
  else
    return 0;
  if (static_cast<size_t>(end - p) < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[i] & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  cp = v;
  return len;
}

namespace {

// A valid UTF-8 sequence cut short by the end of the chunk.
bool cutShort(const unsigned char* p, const unsigned char* end) {
  unsigned char b = *p;
  size_t len = b >= 0xF0 && b <= 0xF4   ? 4
               : b >= 0xE0 && b <= 0xEF ? 3
               : b >= 0xC2 && b <= 0xDF ? 2
                                        : 0;
  if (len == 0 || static_cast<size_t>(end - p) >= len) return false;
  for (const unsigned char* q = p + 1; q < end; ++q)
    if ((*q & 0xC0) != 0x80) return false;
  return true;
}

bool keptControl(char32_t c) {
  return c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

const char* punctuation(char32_t cp) {
  switch (cp) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
    case 0x02BC:
      return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
    case 0x00AB:
    case 0x00BB:
      return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
      return "-";
    case 0x2026:
      return "...";
    case 0x00A0:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return " ";
    case 0x00AD:
    case 0x200B:
    case 0x200C:
    case 0x200D:
    case 0x2060:
    case 0xFEFF:
      return "";
    default:
      return nullptr;
  }
}

// Letters whose accent-free form is not their decomposition.
const char* strokedLetter(char32_t cp) {
  switch (cp) {
    case 0x00DF:
      return "ss";
    case 0x00E6:
      return "ae";
    case 0x00C6:
      return "AE";
    case 0x0153:
      return "oe";
    case 0x0152:
      return "OE";
    case 0x00F8:
      return "o";
    case 0x00D8:
      return "O";
    case 0x0142:
      return "l";
    case 0x0141:
      return "L";
    case 0x0111:
    case 0x00F0:
      return "d";
    case 0x0110:
    case 0x00D0:
      return "D";
    case 0x00FE:
      return "th";
    case 0x00DE:
      return "TH";
    case 0x0131:
      return "i";
    case 0x0127:
      return "h";
    case 0x0126:
      return "H";
    default:
      return nullptr;
  }
}

bool isMark(utf8proc_int32_t cp) {
  auto c = utf8proc_category(cp);
  return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME;
}

// The last character of valid UTF-8 text, or 0 when there is none.
char32_t lastChar(const std::string& s) {
  if (s.empty()) return 0;
  size_t i = s.size() - 1;
  while (i > 0 && s.size() - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  char32_t cp = 0;
  auto* p = reinterpret_cast<const unsigned char*>(s.data());
  return utf8At(p + i, p + s.size(), cp) ? cp : 0;
}

// The rules /W adds: WordStar's print controls and soft hyphens dropped, soft returns blanks.
std::vector<MapRule> wordStarRules() {
  std::vector<MapRule> r = {{"\x8D\x0A", " "}, {"\x8D\x8A", " "}, {"\x8D", ""}, {"\x0F", " "}};
  for (int b = 1; b < 0x20; ++b)
    if (b != '\t' && b != '\n' && b != '\f' && b != '\r' && b != 0x0F)
      r.push_back({std::string(1, static_cast<char>(b)), ""});
  r.push_back({"\x7F", ""});
  return r;
}

}  // namespace

std::string asciiForm(char32_t cp) {
  if (cp < 0x80)
    return cp < 0x20 && !keptControl(cp) ? "" : cp == 0x7F ? "" : std::string(1, char(cp));
  if (cp < 0xA0) return "";  // the C1 controls
  if (const char* s = punctuation(cp)) return s;
  if (const char* s = strokedLetter(cp)) return s;
  utf8proc_int32_t parts[32];
  int last = 0;
  auto n = utf8proc_decompose_char(
      static_cast<utf8proc_int32_t>(cp), parts, 32,
      static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT), &last);
  if (n <= 0 || n > 32) return "?";
  std::string out;
  bool other = false;
  for (int i = 0; i < n; ++i) {
    if (parts[i] >= 0x20 && parts[i] < 0x7F)
      out += static_cast<char>(parts[i]);
    else if (!isMark(parts[i]))
      other = true;
  }
  if (other && out.empty()) return "?";
  return other ? out + "?" : out;
}

// ---------------------------------------------------------------------------------------------

CodeStripper::CodeStripper(const Table& t) : magic_(t.headerMagic), codes_(t.codes) {
  std::fill(std::begin(codeAt_), std::end(codeAt_), int16_t(-1));
  for (size_t i = 0; i < codes_.size(); ++i)
    for (int b = codes_[i].first; b <= codes_[i].last; ++b)
      if (codeAt_[b] < 0) codeAt_[b] = static_cast<int16_t>(i);
  headerDone_ = magic_.empty();
}

void CodeStripper::feed(std::string_view in, bool final, std::string& out) {
  auto* p = reinterpret_cast<const unsigned char*>(in.data());
  if (pending_.empty()) return strip(p, p + in.size(), final, out);
  std::string joined = pending_ + std::string(in);
  pending_.clear();
  auto* q = reinterpret_cast<const unsigned char*>(joined.data());
  strip(q, q + joined.size(), final, out);
}

void CodeStripper::strip(const unsigned char* p, const unsigned char* end, bool final,
                         std::string& out) {
  if (!headerDone_) {
    size_t need = magic_.size() + 4, have = static_cast<size_t>(end - p);
    bool prefix = std::memcmp(p, magic_.data(), std::min(have, magic_.size())) == 0;
    if (have < need && !final && prefix) return pending_.assign(p, end), void();
    headerDone_ = true;
    if (have >= need && prefix)
      skip_ = std::max<uint64_t>(need, p[need - 4] | p[need - 3] << 8 | p[need - 2] << 16 |
                                           static_cast<uint64_t>(p[need - 1]) << 24);
    else  // not the word processor's file: its codes would eat ordinary text
      std::fill(std::begin(codeAt_), std::end(codeAt_), int16_t(-1));
  }
  while (p < end) {
    if (skip_) {
      uint64_t n = std::min<uint64_t>(skip_, static_cast<uint64_t>(end - p));
      p += n, skip_ -= n;
      continue;
    }
    const unsigned char* q = p;
    while (q < end && codeAt_[*q] < 0) ++q;
    out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
    if ((p = q) == end) break;
    const CodeRule& r = codes_[codeAt_[*p]];
    if (r.counted && end - p < 4) {
      if (!final) pending_.assign(p, end);
      return;  // a code cut by the end of the file is dropped
    }
    out += r.to;
    skip_ = r.counted ? 4u + (p[2] | p[3] << 8) : r.length;
  }
}

// ---------------------------------------------------------------------------------------------

Converter::Converter(const Table* table, bool ascii, bool wordstar, bool keepOthers)
    : codes_(table ? *table : Table{}), ascii_(ascii), keepOthers_(keepOthers) {
  if (table) {
    case_ = table->caseMode;
    maps_ = table->maps;
    for (const auto& w : table->wordFinal) {
      const char* p = w.from.data();
      wordFinal_[kit::decodeChar(p, p + w.from.size())] = w.to;
    }
  }
  if (wordstar)
    for (auto& r : wordStarRules()) maps_.push_back(r);
  std::stable_sort(maps_.begin(), maps_.end(), [](const MapRule& a, const MapRule& b) {
    return a.from.size() > b.from.size();
  });
  for (size_t i = 0; i < maps_.size(); ++i)
    mapsByByte_[static_cast<unsigned char>(maps_[i].from[0])].push_back(static_cast<uint16_t>(i));
  for (int b = 0; b < 256; ++b) {
    char32_t c = static_cast<char32_t>(b);
    asciiCase_[b & 0x7F] = static_cast<char>(mapCase(b & 0x7F));
    special_[b] = b >= 0x80 || !mapsByByte_[b].empty() || wordFinal_.count(c) ||
                  (ascii_ && asciiForm(c) != std::string(1, char(b)));
  }
  for (int b = 0; b < 256; ++b)
    same_[b] = !special_[b] && asciiCase_[b & 0x7F] == static_cast<char>(b);
}

char32_t Converter::mapCase(char32_t cp) const {
  if (case_ == CaseMode::Upper)
    return static_cast<char32_t>(utf8proc_toupper(static_cast<int32_t>(cp)));
  if (case_ == CaseMode::Lower)
    return static_cast<char32_t>(utf8proc_tolower(static_cast<int32_t>(cp)));
  return cp;
}

bool Converter::leavesUnchanged(std::string_view in) const {
  if (codes_.active() || !carry_.empty()) return false;
  for (unsigned char b : in)
    if (!same_[b]) return false;
  return true;
}

void Converter::convert(std::string_view in, bool final, std::string& out) {
  runStart_ = out.size();
  convertChunk(in, final, out);
  if (out.size() > runStart_) prevChar_ = lastChar(out);
}

void Converter::convertChunk(std::string_view in, bool final, std::string& out) {
  std::string_view data = in;
  if (codes_.active()) {
    stripped_.clear();
    codes_.feed(in, final, stripped_);
    data = stripped_;
  }
  if (!carry_.empty()) {
    std::string joined = carry_ + std::string(data);
    carry_.clear();
    auto* p = reinterpret_cast<const unsigned char*>(joined.data());
    return convertRun(p, p + joined.size(), final, out);
  }
  auto* p = reinterpret_cast<const unsigned char*>(data.data());
  convertRun(p, p + data.size(), final, out);
}

void Converter::convertRun(const unsigned char* p, const unsigned char* end, bool final,
                           std::string& out) {
  out.reserve(out.size() + static_cast<size_t>(end - p) + 64);
  while (p < end) {
    const unsigned char* q = p;
    while (q < end && !special_[*q]) ++q;
    if (q > p) {
      size_t at = out.size(), n = static_cast<size_t>(q - p);
      out.resize(at + n);
      char* o = &out[at];
      if (case_ == CaseMode::None)
        std::memcpy(o, p, n);
      else
        for (size_t i = 0; i < n; ++i) o[i] = asciiCase_[p[i]];
      p = q;
    }
    if (p < end) p = special(p, end, final, out);
  }
}

const unsigned char* Converter::special(const unsigned char* p, const unsigned char* end,
                                        bool final, std::string& out) {
  if (!final && waitsForMore(p, end)) {
    carry_.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
    return end;
  }
  if (tryMaps(p, end, out)) return p;
  char32_t cp = 0;
  size_t len = utf8At(p, end, cp);
  if (len == 0) {
    if (!final && cutShort(p, end)) {
      carry_.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
      return end;
    }
    cp = ascii_ ? (*p & 0x7F) : dosfs::kCp437[*p];
    len = 1;
  }
  if (!wordFinal_.empty() && wordFinal_.count(cp)) {
    // Whether a word ends here is told by the next character: wait for it whole.
    if (!final && (p + len == end || cutShort(p + len, end))) {
      carry_.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
      return end;
    }
    if (tryWordFinal(cp, p + len, end, out)) return p + len;
  }
  char32_t mapped = mapCase(cp);
  if (mapped == cp && case_ == CaseMode::Upper && cp >= 0x80 && upperByParts(cp, out))
    return p + len;
  if (mapped == cp && !ascii_ && len > 1 && cp >= 0x80)
    out.append(reinterpret_cast<const char*>(p), len);  // valid UTF-8 kept as it is
  else
    emit(mapped, out);
  return p + len;
}

// A longer replacement might match once the next chunk is there.
bool Converter::waitsForMore(const unsigned char* p, const unsigned char* end) const {
  size_t have = static_cast<size_t>(end - p);
  for (uint16_t i : mapsByByte_[*p]) {
    const std::string& from = maps_[i].from;
    if (from.size() > have && std::memcmp(p, from.data(), have) == 0) return true;
  }
  return false;
}

// A small letter without a capital of its own whose canonical parts have capitals (a Greek
// vowel with its accents, a j with a caron): the capitals of its parts, as full case mapping has.
bool Converter::upperByParts(char32_t cp, std::string& out) {
  if (utf8proc_category(static_cast<utf8proc_int32_t>(cp)) != UTF8PROC_CATEGORY_LL) return false;
  utf8proc_int32_t parts[8];
  int last = 0;
  auto n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cp), parts, 8, UTF8PROC_DECOMPOSE,
                                   &last);
  if (n < 2 || n > 8) return false;
  bool changed = false;
  for (int i = 0; i < n; ++i) changed |= utf8proc_toupper(parts[i]) != parts[i];
  if (!changed) return false;
  for (int i = 0; i < n; ++i) emit(static_cast<char32_t>(utf8proc_toupper(parts[i])), out);
  return true;
}

bool Converter::tryMaps(const unsigned char*& p, const unsigned char* end, std::string& out) {
  for (uint16_t i : mapsByByte_[*p]) {
    const std::string& from = maps_[i].from;
    if (static_cast<size_t>(end - p) >= from.size() &&
        std::memcmp(p, from.data(), from.size()) == 0) {
      out += maps_[i].to;
      p += from.size();
      return true;
    }
  }
  return false;
}

bool Converter::tryWordFinal(char32_t cp, const unsigned char* next, const unsigned char* end,
                             std::string& out) {
  auto it = wordFinal_.find(cp);
  if (it == wordFinal_.end()) return false;
  char32_t before = out.size() > runStart_ ? lastChar(out) : prevChar_, after = 0;
  if (next < end && !utf8At(next, end, after)) after = dosfs::kCp437[*next];
  if (!before || !kit::isWordChar(before) || (after && kit::isWordChar(after))) return false;
  out += it->second;
  return true;
}

void Converter::emit(char32_t cp, std::string& out) {
  if (!ascii_) return kit::appendUtf8(out, cp);
  if (cp < 0x80) {
    if (cp >= 0x20 ? cp != 0x7F : keptControl(cp)) out += static_cast<char>(cp);
    return;
  }
  auto it = asciiCache_.find(cp);
  if (it == asciiCache_.end()) {
    std::string form = asciiForm(cp);
    if (keepOthers_ && form == "?") form.clear(), kit::appendUtf8(form, cp);
    it = asciiCache_.emplace(cp, form).first;
  }
  out += it->second;
}

}  // namespace filtra
