// The "/?" help of each internal command, in DOS's style.
#pragma once

#include <string>
#include <string_view>

namespace doscmd {

// The help text of a command by its table name ("DIR"), or "" when it has none.
std::string commandHelp(std::string_view name);

}  // namespace doscmd
