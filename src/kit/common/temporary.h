// Temporary files beside the files they will become, named after their run (".qx-PID-START-"
// and six letters: the process's number and start time), so that a later run recognises those
// a killed run left (its process no longer runs) and removes them.
#pragma once

#include <string>

namespace kit {

// A new temporary file in dir (mode 0600, closed on exec), after the abandoned ones there are
// removed (once a folder a run); its descriptor, or -1 with errno set. path is its name.
int makeTemporary(const std::string& dir, std::string& path);

}  // namespace kit
