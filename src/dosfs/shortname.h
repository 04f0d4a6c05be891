// 8.3 short names for host names: the name itself when it is a valid 8.3 name, otherwise an
// alias made from the long name: up to four letters of it, "~" and three characters of a hash
// of the whole long name ("chapter two.txt" -> "CHAP~K3Z.TXT"), so an alias keeps naming the
// same file while other files come and go.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace dosfs {

// The upper-cased name when it already is a valid 8.3 name that is not a device name.
std::optional<std::string> exactShortName(std::string_view hostName);

// The short name of one entry that has no exact short name of its own; `taken` holds the names
// already used in the directory and gains the result. The alias's hash comes from the long name;
// when it is taken, the next free hash value is used (entries are given theirs in the sorted
// order of their long names, so the rule is stable).
std::string shortNameFor(std::string_view hostName, std::set<std::string>& taken);

// The hash value (0 .. 46655) that an alias of a long name starts from.
uint32_t aliasHash(std::string_view hostName);

// A name's letters as ASCII: accented letters lose their marks ("café" -> "cafe") and other
// characters outside ASCII become "_"; a name that is not UTF-8 stays as it is.
std::string asciiBase(std::string_view name);

// Whether a name (without extension, any case) is a DOS device: CON, PRN, NUL, AUX, LPT1 ...
bool isDeviceName(std::string_view base);

}  // namespace dosfs
