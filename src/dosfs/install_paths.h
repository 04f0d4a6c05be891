// Where the programs find each other and their data: relative to the running executable, so a
// copy of the installed tree (or the build tree, which has the same shape) works anywhere.
#pragma once

#include <string>

namespace dosfs {

std::string selfDir();     // the directory of the running executable
std::string libexecDir();  // doscmd and the kit's programs: <prefix>/libexec/quarlex
std::string shareDir();    // table files and help text: <prefix>/share/quarlex

}  // namespace dosfs
