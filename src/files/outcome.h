// What a command left on the drives, for the result lines that state it: whether a command
// wrote a file, and whether a file pattern still names files.
#pragma once

#include <optional>
#include <string>

#include "console/console.h"

namespace files {

// A file's state before a command runs; afterwards it tells whether the command wrote it.
class WriteCheck {
 public:
  WriteCheck(const console::Console& con, std::string dosName);
  // True when the file exists now and did not before or has changed since; also true when the
  // name is one this check cannot judge (wildcards, a device).
  bool written() const;
  // Written, and holding at least one byte now.
  bool filled() const;
  // The file exists and is larger now than before: something was added to it.
  bool grown() const;

 private:
  struct State {
    bool exists = false;
    console::FileStamp stamp;
  };
  std::optional<State> stateNow() const;  // nothing for a name that cannot be judged

  const console::Console& con_;
  std::string dosName_;
  std::optional<State> before_;
};

// True when the file pattern (wildcards allowed) matches at least one file, directories aside.
bool filesMatch(const console::Console& con, const std::string& pattern);

// The name of the first piece a split writes: the source with the extension ".1".
std::string firstPieceName(const std::string& source);

}  // namespace files
