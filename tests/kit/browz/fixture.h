// Small files for the pager's tests: written to a temporary directory, opened as documents.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kit/browz/pager.h"

namespace browztest {

// A directory of the test program's own, removed when the program ends.
inline std::string tempDir() {
  // Kept on the heap so that it outlives the static objects when the cleanup runs.
  static const std::string* dir = [] {
    std::string t = "/tmp/browz-test-XXXXXX";
    auto* made = new std::string(::mkdtemp(t.data()));
    std::atexit([] { std::filesystem::remove_all(tempDir()); });
    return made;
  }();
  return *dir;
}

// Writes the bytes to a fresh file and returns its path.
inline std::string writeFile(const std::string& bytes, const std::string& name = "") {
  static int n = 0;
  std::string path = tempDir() + "/" + (name.empty() ? "f" + std::to_string(n++) + ".txt" : name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

inline int openFd(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY);
}

inline std::shared_ptr<browz::Document> doc(const std::string& bytes, uint32_t block = 64 * 1024,
                                            uint32_t maxPiece = browz::kMaxPiece,
                                            uint32_t backScan = browz::kMaxBackScan) {
  return std::make_shared<browz::Document>("TEST.TXT", openFd(writeFile(bytes)), block, maxPiece,
                                           backScan);
}

// The text of numbered lines "line 1" .. "line n", each ended by a line end.
inline std::string numbered(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

}  // namespace browztest
