// ED: the default editor of F3. It runs the user's own editor: the command in VISUAL, else in
// EDITOR (words split on blanks, never read by a shell), else the first of editor, nano and vi
// found on PATH; the file name is found the DOS way.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ed {

struct Editor {
  std::string program;             // the host path that is executed
  std::vector<std::string> words;  // the arguments given before the file name
};

using GetEnv = std::function<const char*(const char*)>;

// The editor to run; self is this program's own path, never chosen (a loop otherwise).
std::optional<Editor> chooseEditor(const GetEnv& getenv, const std::string& self);

// The executable file called name in the directories of path, skipping self; "" when none.
std::string findOnPath(const std::string& name, const std::string& path, const std::string& self);

// Blank-separated words (blanks and tabs).
std::vector<std::string> splitWords(const std::string& s);

int main(int argc, char** argv);

}  // namespace ed
