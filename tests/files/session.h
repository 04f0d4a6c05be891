// Scripted file-menu sessions over a temporary drive B: the answers typed, the commands they
// gave, and where the session ended.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/menus.h"
#include "support/fakes.h"

extern char** environ;

namespace filestest {

inline const std::string kDoscmd = QX_LIBEXEC_DIR "/doscmd";

// Runs one command line through the command processor, its input empty and its output thrown
// away; its exit status.
inline int runDoscmd(const std::string& line) {
  std::vector<std::string> words{kDoscmd, "/C", line};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Lets the session's commands take effect: each recorded line also runs in the real command
// processor.
inline void realCommands(qxtest::Harness& h) {
  h.runner.output = [](const std::string& line, platform::Screen&) { runDoscmd(line); };
}

// A temporary directory standing for drive B:, the current drive, with a few small files; so
// names without a drive land there too.
struct TempDrive {
  std::filesystem::path dir;
  TempDrive() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qxfilesXXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    ::setenv("QUARLEX_DRIVE_B", dir.c_str(), 1);
    ::setenv("QUARLEX_CURRENT_DRIVE", "B", 1);
    for (const char* name : {"in.txt", "A.TXT", "B.TXT", "one.bak", "two.bak"})
      write(name, "line\r\n");
  }
  ~TempDrive() {
    ::unsetenv("QUARLEX_DRIVE_B");
    ::unsetenv("QUARLEX_CURRENT_DRIVE");
    std::filesystem::remove_all(dir);
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
};

// Script items: "=text" is an answer typed and ended with Enter ("=" alone is the empty
// answer); anything else is one key.
inline void feed(qxtest::Harness& h, const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    if (!item.empty() && item[0] == '=')
      h.term.type(item.substr(1));
    else
      h.term.keys({item});
  }
}

// Runs QUARLEX with its menus wired, the colour set, a main-menu choice and then the items.
inline void fromMainMenu(qxtest::Harness& h, const std::string& choice,
                         const std::vector<std::string>& items) {
  app::wireMenus(h.s);
  h.term.keys({"y", choice});
  feed(h, items);
  h.runProgram();
}
inline void inFileMenu(qxtest::Harness& h, const std::vector<std::string>& items) {
  fromMainMenu(h, "2", items);
}

// The command lines after the four of the start-up.
inline std::vector<std::string> toolLines(const qxtest::Harness& h) {
  return {h.runner.lines.begin() + 4, h.runner.lines.end()};
}

// Where the session stands: "file menu", "main menu", "key wait" (a press-any-key box), or
// "other".
inline std::string landing(const qxtest::Harness& h) {
  if (h.text(22, 33, 10) == "Files Menu") return "file menu";
  if (h.text(11, 35, 9) == "Main Menu") return "main menu";
  if (h.text(17, 46, 27) == "Type any key to continue..." ||
      h.text(4, 46, 27) == "Type any key to continue...")
    return "key wait";
  return "other";
}

}  // namespace filestest
