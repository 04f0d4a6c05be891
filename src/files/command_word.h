// An answer as one word of a command line: in double quotes when it holds a blank, since the
// command processor splits a line at blanks outside quotes; as typed otherwise.
#pragma once

#include <string>

namespace files {

inline std::string commandWord(const std::string& answer) {
  if (answer.find_first_of(" \t") == std::string::npos) return answer;
  return "\"" + answer + "\"";
}

}  // namespace files
