// Running a command line through the command processor, directory listings through the DOS
// file layer, and the one report file the system writes itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "console/console.h"
#include "dosfs/dosfs.h"
#include "dosfs/install_paths.h"

namespace console {
namespace {

// COMSPEC names the command processor; without it, the doscmd installed beside us.
std::string commandProcessor() {
  if (const char* comspec = std::getenv("COMSPEC"); comspec && *comspec) return comspec;
  std::string own = dosfs::libexecDir() + "/doscmd";
  if (access(own.c_str(), X_OK) == 0) return own;
  throw Failure{5};
}

int failureFor(dosfs::Error error) {
  switch (error) {
    case dosfs::Error::PathNotFound:
      return 76;
    default:
      return 53;
  }
}

}  // namespace

void Console::runCommand(const std::string& line) {
  std::vector<std::string> argv{commandProcessor()};
  if (!line.empty()) argv.insert(argv.end(), {"/C", line});
  settleWrap();
  present();  // a working screen drawn before the command is seen while it runs
  platform::RunError error = runner_.run(argv, screen_, static_cast<uint8_t>(fg_ & 15),
                                         static_cast<uint8_t>(bg_ & 7), fg_ >= 16, terminal_);
  // Our own screens always show the cursor, whatever the command left.
  screen_.cursorVisible = true;
  screen_.cursorShape = platform::Screen::CursorShape::Default;
  if (error == platform::RunError::NotFound) throw Failure{53};
  if (error == platform::RunError::CannotStart) throw Failure{7};
}

void Console::listFiles(const std::string& spec) {
  std::string full = spec;
  if (!full.empty() && (full.back() == ':' || full.back() == '\\')) full += "*.*";
  lineEnd();
  dosfs::Search found = dosfs::findFiles(drives_, full, true);
  if (found.error != dosfs::Error::None) throw Failure{failureFor(found.error)};
  if (found.entries.empty()) throw Failure{53};
  // putText starts a cell that would pass column 80 on the next row: four cells a row.
  for (const dosfs::Entry& entry : found.entries) putText(dosfs::listingCell(entry), false);
  lineEnd();
  auto freeSpace = dosfs::freeBytes(drives_, found.drive);
  std::string freeLine = " ";
  freeLine += std::to_string(freeSpace.value_or(0));
  freeLine += " Bytes free";
  putText(freeLine, true);
}

void Console::writeReport(const std::string& dosName, const std::vector<std::string>& lines) {
  if (dosName.empty()) throw Failure{64};
  dosfs::Resolved target = dosfs::resolve(drives_, dosName);
  if (target.error == dosfs::Error::InvalidDrive) throw Failure{68};
  if (target.error == dosfs::Error::PathNotFound) throw Failure{76};
  if (dosfs::hasWildcards(dosName)) throw Failure{64};
  int fd = ::open(target.hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw Failure{errno == EACCES || errno == EROFS ? 70 : errno == EISDIR ? 75 : 64};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  ssize_t written = ::write(fd, text.data(), text.size());
  bool ok = written == static_cast<ssize_t>(text.size());
  ok = (::close(fd) == 0) && ok;
  if (!ok) throw Failure{61};
}

}  // namespace console
