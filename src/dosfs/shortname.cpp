// Short names: upper case, letters made ASCII, blanks and extra dots dropped, characters DOS
// forbids made "_"; then up to four characters of the name, "~" and three base-36 digits of
// a hash of the long name, with the first three characters of the last extension.
#include "dosfs/shortname.h"

#include <utf8proc.h>

#include <cstdlib>

#include "dosfs/dosfs.h"

namespace dosfs {
namespace {

constexpr uint32_t kAliasValues = 36 * 36 * 36;

bool validChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Upper-cases and cleans one field; `changed` is set when anything but case was altered.
std::string cleanField(std::string_view s, bool& changed) {
  std::string out;
  for (char ch : upper(s)) {
    auto c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '.') {
      changed = true;
    } else if (validChar(c)) {
      out += ch;
    } else {
      out += '_';
      changed = true;
    }
  }
  return out;
}

std::string base36(uint32_t v) {
  const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string out(3, '0');
  for (int i = 2; i >= 0; --i) {
    out[static_cast<size_t>(i)] = digits[v % 36];
    v /= 36;
  }
  return out;
}

}  // namespace

std::string asciiBase(std::string_view name) {
  utf8proc_uint8_t* mapped = nullptr;
  auto n = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(name.data()),
      static_cast<utf8proc_ssize_t>(name.size()), &mapped,
      static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_STRIPMARK));
  if (n < 0) return std::string(name);  // not UTF-8: old DOS bytes stay as they are
  std::string out;
  for (utf8proc_ssize_t i = 0; i < n;) {
    utf8proc_int32_t cp;
    i += utf8proc_iterate(mapped + i, n - i, &cp);
    out += cp < 0x80 ? static_cast<char>(cp) : '_';
  }
  std::free(mapped);
  return out;
}

bool isDeviceName(std::string_view base) {
  static const std::set<std::string> devices = {"CON",  "PRN",  "NUL",  "AUX",  "CLOCK$", "LPT1",
                                                "LPT2", "LPT3", "COM1", "COM2", "COM3",   "COM4"};
  return devices.count(upper(base)) > 0;
}

std::optional<std::string> exactShortName(std::string_view hostName) {
  auto dot = hostName.rfind('.');
  std::string_view base = hostName.substr(0, dot);
  std::string_view ext = dot == hostName.npos ? std::string_view() : hostName.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
  if (dot != hostName.npos && ext.empty()) return std::nullopt;
  bool changed = false;
  std::string b = cleanField(base, changed), e = cleanField(ext, changed);
  if (changed || isDeviceName(b)) return std::nullopt;
  return e.empty() ? b : b + "." + e;
}

uint32_t aliasHash(std::string_view hostName) {
  uint32_t h = 2166136261u;  // FNV-1a over the bytes of the long name
  for (unsigned char c : hostName) {
    h ^= c;
    h *= 16777619u;
  }
  return h % kAliasValues;
}

std::string shortNameFor(std::string_view hostName, std::set<std::string>& taken) {
  std::string ascii = asciiBase(hostName);
  auto dot = ascii.rfind('.');
  bool changed = true;
  std::string base =
      cleanField(std::string_view(ascii).substr(0, dot == 0 ? ascii.size() : dot), changed);
  std::string ext;
  if (dot != ascii.npos && dot != 0)
    ext = cleanField(std::string_view(ascii).substr(dot + 1), changed);
  if (base.empty()) base.push_back('_');
  base = base.substr(0, 4);
  ext = ext.substr(0, 3);
  uint32_t h = aliasHash(hostName);
  for (uint32_t i = 0; i < kAliasValues; ++i) {
    std::string name = base + "~" + base36((h + i) % kAliasValues);
    std::string full = ext.empty() ? name : name + "." + ext;
    if (taken.insert(full).second) return full;
  }
  return base + "~???";  // every alias of this form is taken: not reachable in practice
}

}  // namespace dosfs
