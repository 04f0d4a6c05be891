// libFuzzer target: any bytes as host names and patterns. Short names must be valid 8.3 names
// of DOS's characters, the same every time for the same long name, and distinct in a folder;
// a name must match itself as a pattern, and matching must ignore ASCII case.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "dosfs/dosfs.h"
#include "dosfs/shortname.h"

namespace {

bool valid83(const std::string& s) {
  auto dot = s.find('.');
  std::string base = s.substr(0, dot), ext = dot == std::string::npos ? "" : s.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
    return false;
  for (char c : base + ext)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  // Two names split at the first NUL; neither may hold "/" or NUL, as on the host.
  auto cut = in.find('\0');
  std::string a(in.substr(0, cut)), b(cut == in.npos ? "" : in.substr(cut + 1));
  for (std::string* n : {&a, &b})
    for (char& c : *n)
      if (c == '/' || c == '\0') c = '_';
  if (a.empty()) return 0;
  std::set<std::string> one, two;
  std::string sa = dosfs::exactShortName(a).value_or(dosfs::shortNameFor(a, one));
  if (!valid83(sa)) std::abort();
  if (!dosfs::exactShortName(a) && dosfs::shortNameFor(a, two) != sa) std::abort();
  if (!b.empty() && b != a && !dosfs::exactShortName(b) && !dosfs::exactShortName(a)) {
    std::string sb = dosfs::shortNameFor(b, one);
    if (sb == sa || !valid83(sb)) std::abort();
  }
  if (dosfs::hasWildcards(a) || a == "." || a == "..") return 0;
  if (!dosfs::matchWildcard(a, a)) std::abort();
  if (!dosfs::matchWildcard(dosfs::upper(a), a)) std::abort();
  if (!dosfs::equalNoCase(a, dosfs::upper(a))) std::abort();
  dosfs::matchWildcard(b, a);
  dosfs::asciiBase(b);
  return 0;
}
