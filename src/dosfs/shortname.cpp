// Short names: upper case, blanks and extra dots dropped, characters DOS forbids made "_",
// then the first six characters and "~n" with the first three of the last extension.
#include "dosfs/shortname.h"

#include "dosfs/dosfs.h"

namespace dosfs {
namespace {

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

}  // namespace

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

std::string shortNameFor(std::string_view hostName, std::set<std::string>& taken) {
  if (auto exact = exactShortName(hostName)) {
    taken.insert(*exact);
    return *exact;
  }
  auto dot = hostName.rfind('.');
  bool changed = true;
  std::string base = cleanField(hostName.substr(0, dot == 0 ? hostName.size() : dot), changed);
  std::string ext;
  if (dot != hostName.npos && dot != 0) ext = cleanField(hostName.substr(dot + 1), changed);
  if (base.empty()) base.push_back('_');
  ext = ext.substr(0, 3);
  for (int n = 1;; ++n) {
    std::string tail(1, '~');
    tail += std::to_string(n);
    std::string name = base.substr(0, 8 - tail.size()) + tail;
    std::string full = ext.empty() ? name : name + "." + ext;
    if (taken.insert(full).second) return full;
  }
}

}  // namespace dosfs
