// Choosing the editor, finding the file through the drives, and handing over with execv.
#include "kit/ed/editor.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dosfs/dosfs.h"
#include "kit/common/tool.h"

namespace ed {

namespace {

const kit::ToolInfo kInfo = {
    "ed", "the default editor: runs your own",
    "Usage: ed [FILE]\n"
    "Runs your editor on FILE: the command in VISUAL, else in EDITOR, else the\n"
    "first of editor, nano and vi found on PATH. FILE is named the DOS way\n"
    "(drive, path, any case); a name that does not exist yet makes a new file.\n"};

const char* const kFallbacks[] = {"editor", "nano", "vi"};

// Follows symbolic links so that two names of one program compare equal; a path that cannot be
// resolved is compared as it stands.
std::string realPath(const std::string& p) {
  char buf[PATH_MAX];
  return ::realpath(p.c_str(), buf) ? std::string(buf) : p;
}

bool runnable(const std::string& p) {
  return ::access(p.c_str(), X_OK) == 0;
}

// The program of a command's first word: a path as it stands, a bare name through PATH.
std::string locate(const std::string& word, const std::string& path, const std::string& self) {
  // An empty result means not found, not executable, or this program itself; chooseEditor then
  // tries its next choice.
  if (word.find('/') == std::string::npos) return findOnPath(word, path, self);
  return runnable(word) && realPath(word) != realPath(self) ? word : "";
}

}  // namespace

// Quotes have no meaning here: a quoted path with a blank in it becomes two words.
std::vector<std::string> splitWords(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while ((i = s.find_first_not_of(" \t", i)) != std::string::npos) {
    size_t j = s.find_first_of(" \t", i);
    // For the last word j is npos and substr stops at the end of the string; the next search from
    // npos finds nothing and ends the loop.
    out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string findOnPath(const std::string& name, const std::string& path, const std::string& self) {
  std::string me = realPath(self);
  size_t i = 0;
  for (;;) {
    size_t j = path.find(':', i);
    std::string dir = path.substr(i, j == std::string::npos ? std::string::npos : j - i);
    if (!dir.empty()) {  // an empty entry would mean the current directory: never searched
      std::string p = dir + "/" + name;
      // The comparison is by real path, so a link called "editor" that leads back to this program
      // is passed over and the search goes on.
      if (runnable(p) && realPath(p) != me) return p;
    }
    if (j == std::string::npos) return "";
    i = j + 1;
  }
}

std::optional<Editor> chooseEditor(const GetEnv& getenv, const std::string& self) {
  const char* pathVar = getenv("PATH");
  // The default stands in only for an unset PATH; one that is set but empty finds no bare name.
  std::string path = pathVar ? pathVar : "/usr/bin:/bin";
  for (const char* var : {"VISUAL", "EDITOR"}) {
    const char* v = getenv(var);
    std::vector<std::string> words = splitWords(v ? v : "");
    if (words.empty()) continue;
    std::string program = locate(words[0], path, self);
    // A command whose program cannot be found is skipped without a message. With VISUAL unset and
    // EDITOR "nano -w", the result is nano's path and the single argument "-w".
    if (program.empty()) continue;
    words.erase(words.begin());
    return Editor{program, words};
  }
  for (const char* name : kFallbacks) {
    std::string program = findOnPath(name, path, self);
    if (!program.empty()) return Editor{program, {}};
  }
  return std::nullopt;
}

// The host path of the file to edit; a new name stays as typed in its directory.
static std::string hostFile(const std::string& dosName) {
  // FileNotFound is deliberately not turned into a failure, since the editor is to create the
  // file.
  dosfs::Resolved r = dosfs::resolve(dosfs::Drives::fromEnvironment(), dosName);
  if (r.error == dosfs::Error::InvalidDrive)
    throw kit::Failure(dosName, "invalid drive specification");
  if (r.error == dosfs::Error::PathNotFound) throw kit::Failure(dosName, "path not found");
  return r.hostPath;
}

int main(int argc, char** argv) {
  return kit::run(kInfo, argc, argv, [](const kit::Args& args) -> int {
    kit::allowSwitches(args, {});
    if (args.words.size() > 1) kit::usageError("one file name expected");
    std::string file = args.words.empty() ? "" : hostFile(args.words[0]);
    // This link leads to the running executable however it was called, which realPath needs to
    // recognise it on PATH.
    std::optional<Editor> e = chooseEditor(::getenv, "/proc/self/exe");
    if (!e)
      throw kit::Failure("",
                         "no editor found: install one (apt-get install nano) or set EDITOR to "
                         "the command of your editor");
    // The program's path doubles as argv[0]; the file comes last, and without one the editor
    // starts with only its own arguments.
    std::vector<std::string> words{e->program};
    words.insert(words.end(), e->words.begin(), e->words.end());
    if (!file.empty()) words.push_back(file);
    std::vector<char*> argvOut;
    // These pointers reach into the strings of words, which must not change from here until execv.
    for (std::string& w : words) argvOut.push_back(w.data());
    argvOut.push_back(nullptr);
    ::execv(e->program.c_str(), argvOut.data());
    // Reached only when execv fails, as success replaces this process.
    throw kit::Failure(e->program, std::strerror(errno));
  });
}

}  // namespace ed
