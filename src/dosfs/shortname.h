// 8.3 short names for host names: the name itself when it is a valid 8.3 name, otherwise an
// alias made the way long names were shortened for DOS ("CHAPTE~1.TXT").
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace dosfs {

// The upper-cased name when it already is a valid 8.3 name that is not a device name.
std::optional<std::string> exactShortName(std::string_view hostName);

// The short name of one entry; `taken` holds the names already used in the directory (every
// valid 8.3 name first, so an alias never clashes with a real name) and gains the result.
std::string shortNameFor(std::string_view hostName, std::set<std::string>& taken);

// Whether a name (without extension, any case) is a DOS device: CON, PRN, NUL, AUX, LPT1 ...
bool isDeviceName(std::string_view base);

}  // namespace dosfs
