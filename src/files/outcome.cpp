// Looks at the drives after a command, through the DOS file layer the command processor uses.
#include "files/outcome.h"

#include <algorithm>

#include "dosfs/dosfs.h"

namespace files {

namespace {

// The command processor's device names, which no file check can judge.
bool isDevice(const std::string& dosName) {
  // Path, extension and letter case do not matter to a device name: C:\WORK\nul.txt is reduced to
  // NUL and matches.
  std::string base = dosfs::parsePath(dosName).name;
  base = dosfs::upper(base.substr(0, base.find('.')));
  if (!base.empty() && base.back() == ':') base.pop_back();
  static const char* const kDevices[] = {"NUL",  "PRN",  "CON",  "AUX",  "LPT1", "LPT2",
                                         "LPT3", "COM1", "COM2", "COM3", "COM4"};
  return std::any_of(std::begin(kDevices), std::end(kDevices),
                     [&](const char* d) { return base == d; });
}

}  // namespace

// Takes the "before" picture at once, so the object must be built before the command runs. It
// keeps a reference to the console, which must outlive it.
WriteCheck::WriteCheck(const console::Console& con, std::string dosName)
    : con_(con), dosName_(std::move(dosName)) {
  before_ = stateNow();
}

// Nothing means the name cannot be judged, while a State with exists false means a plain file that
// is not there; the three checks treat these differently.
std::optional<WriteCheck::State> WriteCheck::stateNow() const {
  if (dosfs::hasWildcards(dosfs::parsePath(dosName_).name) || isDevice(dosName_))
    return std::nullopt;
  State state;
  if (std::optional<console::FileStamp> stamp = con_.fileStamp(dosName_)) {
    state.exists = true;
    state.stamp = *stamp;
  }
  return state;
}

bool WriteCheck::written() const {
  std::optional<State> now = stateNow();
  // A name that cannot be judged counts as success, so output sent to NUL still gets its result
  // lines.
  if (!now || !before_) return true;
  if (!now->exists) return false;
  // The size is compared too, which catches a rewrite that leaves the same modification time.
  return !before_->exists || now->stamp.modifiedNs != before_->stamp.modifiedNs ||
         now->stamp.size != before_->stamp.size;
}

bool WriteCheck::filled() const {
  std::optional<State> now = stateNow();
  if (!now || !before_) return true;
  // Output redirection creates the target even when the filter writes nothing, so written() alone
  // would accept an empty file.
  return written() && now->stamp.size > 0;
}

bool WriteCheck::grown() const {
  std::optional<State> now = stateNow();
  if (!now || !before_) return true;
  // A file that was missing counts as 0 bytes: a new one of 10 bytes has grown, a new empty one
  // has not.
  return now->exists && now->stamp.size > (before_->exists ? before_->stamp.size : 0);
}

bool filesMatch(const console::Console& con, const std::string& pattern) {
  dosfs::Search found = con.findFiles(pattern);
  return std::any_of(found.entries.begin(), found.entries.end(),
                     [](const dosfs::Entry& e) { return !e.isDir; });
}

std::string firstPieceName(const std::string& source) {
  size_t nameStart = source.find_last_of("\\/:") + 1;  // npos + 1 is 0
  // Searching from the name on skips dots in directories: C:\V1.0\NOTES becomes C:\V1.0\NOTES.1,
  // and C:\BOOK.TXT becomes C:\BOOK.1.
  size_t dot = source.find('.', nameStart);
  return source.substr(0, dot) + ".1";
}

}  // namespace files
