// Redirections, devices, the printer, the nothing-lost check and pipelines.
#include "doscmd/exec.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <system_error>

#include "doscmd/messages.h"
#include "doscmd/programs.h"

namespace doscmd {
namespace {

// Where the last stage writes.
struct Target {
  std::string device;    // a device's name ("NUL", "LPT2"), or "" for a file
  std::string hostPath;  // for a file
  bool append = false;
  std::vector<std::string> printer;
};

struct Plan {
  std::vector<std::optional<std::string>> programs;  // host path of each external stage
  int inFd = -1;                                     // opened input redirection, or -1
  std::optional<Target> target;
  std::unique_ptr<SafeFile> file;  // the output file, committed only when the line succeeds
};

bool sameFile(const struct stat& a, const std::string& path) {
  struct stat b;
  return ::stat(path.c_str(), &b) == 0 && S_ISREG(b.st_mode) && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// The words of a stage that may name files (not ECHO's text; of IF's and CALL's, those of the
// command they run).
void wordsNamingFiles(const Stage& st, std::vector<std::string>& names, int depth = 0) {
  const InternalCommand* c = findInternal(st.program);
  if (c && c->innerLine && depth < 8) {
    for (const Stage& inner : parseLine(c->innerLine(st.tail)).stages)
      wordsNamingFiles(inner, names, depth + 1);
    return;
  }
  if (c && !c->wordsAreFiles) return;
  for (const std::string& w : st.args) {
    std::string u = unquote(w);
    if (u.empty() || u[0] == '/') continue;
    names.push_back(u);
    for (size_t s = 0, e; s < u.size(); s = e + 1) {
      e = u.find('+', s);
      if (e == std::string::npos) e = u.size();
      if (e - s < u.size()) names.push_back(u.substr(s, e - s));
    }
  }
}

// Every existing file the line names: its input redirection and the words that may name files.
std::vector<std::string> namedFiles(const ShellState& sh, const ParsedLine& line) {
  std::vector<std::string> names, files;
  if (line.stages[0].input) names.push_back(*line.stages[0].input);
  for (const Stage& st : line.stages) wordsNamingFiles(st, names);
  for (const std::string& n : names) {
    if (deviceName(n)) continue;
    if (dosfs::hasWildcards(n)) {  // every file a wildcard argument matches is an input
      dosfs::Search s = dosfs::findFiles(sh.drives, n);
      for (const dosfs::Entry& e : s.entries)
        files.push_back(s.hostDir == "/" ? "/" + e.hostName : s.hostDir + "/" + e.hostName);
      continue;
    }
    dosfs::Resolved r = dosfs::resolve(sh.drives, n);
    if (r.error == dosfs::Error::None && r.exists) files.push_back(r.hostPath);
  }
  return files;
}

std::string planInput(const ShellState& sh, const std::string& name, int in, int& fd) {
  if (auto dev = deviceName(name)) {
    if (*dev != "NUL" && *dev != "CON") return msg::fillIn(msg::kReadFault, *dev);
    fd = *dev == "NUL" ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : ::dup(in);
    return fd < 0 ? std::string(descriptorErrorMessage(errno)) : "";
  }
  if (name.empty()) return std::string(msg::kFileNotFound);  // "SORT <"
  dosfs::Resolved r = dosfs::resolve(sh.drives, name);
  if (r.error != dosfs::Error::None || !r.exists) {
    return pathError(r.error == dosfs::Error::None ? dosfs::Error::FileNotFound : r.error, name);
  }
  if (dosfs::isDirectory(r.hostPath)) return msg::withName(msg::kAccessDenied, dosfs::upper(name));
  fd = ::open(r.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && (errno == EMFILE || errno == ENFILE))
    return std::string(descriptorErrorMessage(errno));
  return fd < 0 ? msg::withName(msg::kAccessDenied, dosfs::upper(name)) : "";
}

std::string planOutput(const ShellState& sh, const ParsedLine& line, Target& t) {
  const OutputRedirect& o = *line.stages.back().output;
  t.append = o.append;
  if (auto dev = deviceName(o.target)) {
    t.device = *dev;
    if (unattachedDevice(t.device)) return msg::fillIn(msg::kWriteFault, t.device);
    if (!isPrinter(t.device)) return "";
    auto cmd = printerCommand(sh.drives);
    if (!cmd) return std::string(msg::kNoPrinter);
    t.printer = *cmd;
    return "";
  }
  dosfs::Resolved r = dosfs::resolve(sh.drives, o.target);
  if (r.error == dosfs::Error::InvalidDrive) return std::string(msg::kInvalidDrive);
  if (r.error == dosfs::Error::Ambiguous) return pathError(r.error, o.target);
  struct stat st;
  bool exists = ::stat(r.hostPath.c_str(), &st) == 0;
  if (r.error != dosfs::Error::None || o.target.empty() || (exists && S_ISDIR(st.st_mode)))
    return std::string(msg::kFileCreation);
  t.hostPath = r.hostPath;
  if (exists)
    for (const std::string& f : namedFiles(sh, line))
      if (sameFile(st, f)) return msg::withName(msg::kOutputIsInput, dosfs::upper(o.target));
  return "";
}

// Resolves programs and redirections; a message when the line cannot run, with nothing touched.
std::string makePlan(const ShellState& sh, const ParsedLine& line, int in, Plan& p) {
  for (const Stage& st : line.stages) {
    if (namesProcessor(st.program)) {
      p.programs.push_back(processorPath());
      continue;
    }
    bool internal = runsInside(sh, st);
    p.programs.push_back(internal ? std::nullopt : findProgram(sh.drives, st.program));
    if (!internal && !p.programs.back()) return std::string(msg::kBadCommand);
  }
  if (line.stages.back().output) {
    Target t;
    if (std::string e = planOutput(sh, line, t); !e.empty()) return e;
    p.target = t;
  }
  if (line.stages[0].input)
    if (std::string e = planInput(sh, *line.stages[0].input, in, p.inFd); !e.empty()) return e;
  if (p.target && p.target->device.empty()) {
    p.file = std::make_unique<SafeFile>();
    if (p.file->open(p.target->hostPath, p.target->append, newFileMode()) !=
        SafeFile::Refusal::None)
      return std::string(descriptorErrorMessage(errno));
    // A program may write at offsets through a descriptor of its own; a command never does.
    if (!runsOtherCommands(line.stages.back())) p.file->writtenOnlyThroughDescriptor();
  }
  return "";
}

// Opens the target for writing; the printer starts here, reading from a pipe.
int openTarget(const ShellState& sh, const Target& t, int out, int err, pid_t& printer) {
  if (t.device == "NUL") return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (t.device == "CON") return ::dup(out);
  if (isPrinter(t.device)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    Spawn s{t.printer[0], t.printer, fds[0], out, err, "", &sh.drives};
    printer = startProgram(s);
    ::close(fds[0]);
    return fds[1];
  }
  return -1;  // files are opened by the plan
}

// Waits for the printer a line wrote to, if any; false, with the device's write fault told, when
// it failed.
bool printed(pid_t printer, const std::optional<Target>& t, int err) {
  if (printer <= 0 || waitProgram(printer) == 0) return true;
  Output(err).line(msg::fillIn(msg::kWriteFault, t->device));
  return false;
}

int runInternal(ShellState& sh, const Stage& st, int in, Output& out, int err,
                bool* changedNothing = nullptr) {
  Output errOut(err);
  Io io{in, &out, &errOut};
  int status = 0;
  // A status that means the command failed (FIND's 1 is a result; its failure is 2).
  const InternalCommand* c = findInternal(st.program);
  int failure = std::max(c ? c->doneBelow : 1, status);
  inputShortened = 0;
  try {
    status = runInside(sh, st, io);
  } catch (const std::bad_alloc&) {  // the memory a limit leaves is gone
    status = io.fail(msg::kInsufficientMemory, failure);
  } catch (const std::system_error&) {  // no thread could be started
    status = io.fail(msg::kInsufficientMemory, failure);
  }
  if (inputShortened) {  // what was read of it is not the file: the command fails
    status = io.fail(msg::kInputShortened, std::max(failure, status));
    inputShortened = 0;
  }
  out.flush();
  errOut.flush();
  if (changedNothing) *changedNothing = io.changedNothing;
  return status;
}

// A single internal command, in the processor itself.
int runSingleInternal(ShellState& sh, const ParsedLine& line, Plan& p, int in, int out, int err,
                      bool& failed) {
  const Stage& st = line.stages[0];
  int stageIn = p.inFd >= 0 ? p.inFd : in;
  pid_t printer = -1;
  int fd = p.file     ? ::dup(p.file->fd())
           : p.target ? openTarget(sh, *p.target, out, err, printer)
                      : ::dup(out);
  if (fd < 0 && (p.target || errno != EBADF)) {  // a closed standard output fails on writing
    Output(err).line(descriptorErrorMessage(errno));
    failed = true;
    return 1;
  }
  off_t start = p.file ? ::lseek(fd, 0, SEEK_CUR) : 0;
  Output o(fd);
  if (p.file) o.countInto(p.file->writeCount());
  bool changedNothing = false;
  int status = runInternal(sh, st, stageIn, o, err, &changedNothing);
  o.flush();
  // A remark or a false IF that wrote nothing leaves its output file as it was.
  bool wroteNothing = p.file && ::lseek(fd, 0, SEEK_CUR) == start;
  ::close(fd);
  failed = !stageSucceeded(sh, st, status) || (changedNothing && wroteNothing);
  if (o.failed() && (p.target || o.error() != EPIPE)) {  // a reader that stopped is no failure
    Output(err).line(writeErrorMessage(o.error(), !p.target));
    failed = true;
    status = status ? status : 1;
  }
  if (!printed(printer, p.target, err)) {
    failed = true;
    status = status ? status : 1;
  }
  return status;
}

std::vector<std::string> programArgs(const Stage& st, const std::string& path) {
  if (namesProcessor(st.program)) return processorArgs(st.tail);
  std::vector<std::string> argv = {path.substr(path.rfind('/') + 1)};
  for (const std::string& a : st.args) argv.push_back(unquote(a));
  return argv;
}

pid_t startStage(ShellState& sh, const Stage& st, const std::optional<std::string>& program, int in,
                 int out, int err) {
  std::string cwd = sh.drives.currentHostDir(sh.drives.currentDrive()).value_or("/");
  if (program)
    return startProgram({*program, programArgs(st, *program), in, out, err, cwd, &sh.drives});
  pid_t pid = forkStage();
  if (pid == 0) {
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
      Output(err).line(descriptorErrorMessage(errno));
      _exit(1);
    }
    ::close_range(3, ~0U, 0);
    Output o(1);
    int status = runInternal(sh, st, 0, o, 2);
    o.flush();
    if (o.failed() && o.error() != EPIPE) {  // a later stage that stopped reading is no failure
      Output(2).line(writeErrorMessage(o.error(), true));
      status = status ? status : 1;
    }
    _exit(status);
  }
  return pid;
}

// Every stage at once, joined by pipes; the status is the last stage's, or an earlier stage's
// failure. Each stage's own status goes into `ran`.
int runPipeline(ShellState& sh, const ParsedLine& line, Plan& p, int in, int out, int err,
                bool& failed, std::vector<int>& ran) {
  pid_t printer = -1;
  int lastOut = p.file     ? ::dup(p.file->fd())
                : p.target ? openTarget(sh, *p.target, out, err, printer)
                           : ::dup(out);
  std::string_view trouble;  // why the line stops before every stage started
  if (lastOut < 0)
    trouble = errno == EBADF && !p.target ? msg::kWriteFaultCon : descriptorErrorMessage(errno);
  int stageIn = p.inFd >= 0 ? ::dup(p.inFd) : ::dup(in);
  if (stageIn < 0 && errno == EBADF && p.inFd < 0)  // no standard input: an empty one
    stageIn = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (stageIn < 0 && trouble.empty()) trouble = descriptorErrorMessage(errno);
  if (!trouble.empty()) {
    Output(err).line(trouble);
    if (lastOut >= 0) ::close(lastOut);
    if (stageIn >= 0) ::close(stageIn);
    if (printer > 0) waitProgram(printer);
    failed = true;
    return 1;
  }
  std::vector<pid_t> pids;
  for (size_t i = 0; i < line.stages.size(); ++i) {
    int fds[2] = {-1, -1};
    bool last = i + 1 == line.stages.size();
    if (!last && ::pipe2(fds, O_CLOEXEC) != 0) {
      trouble = errno == EMFILE || errno == ENFILE ? msg::kTooManyFiles : msg::kPipeError;
      ::close(stageIn);
      if (!last) ::close(lastOut);
      break;
    }
    int stageOut = last ? lastOut : fds[1];
    pid_t pid = startStage(sh, line.stages[i], p.programs[i], stageIn, stageOut, err);
    ::close(stageIn);
    ::close(stageOut);
    stageIn = fds[0];
    if (pid < 0) {
      trouble = msg::kInsufficientMemory;
      if (!last) ::close(lastOut);
      if (stageIn >= 0) ::close(stageIn);
      break;
    }
    pids.push_back(pid);
  }
  if (!trouble.empty()) Output(err).line(trouble);
  int status = 1, firstFailure = 0;
  failed = pids.size() < line.stages.size();
  for (size_t i = 0; i < pids.size(); ++i) {
    status = waitProgram(pids[i]);
    ran[i] = status;
    if (status == 128 + SIGXFSZ) Output(err).line(msg::kInsufficientDisk);
    bool last = i + 1 == line.stages.size();
    bool stoppedByPipe = !last && status == 128 + SIGPIPE;  // a later stage stopped reading
    if (!stageSucceeded(sh, line.stages[i], status) && !stoppedByPipe) {
      failed = true;
      if (!firstFailure) firstFailure = status;
    }
  }
  if (!printed(printer, p.target, err)) {
    failed = true;
    status = status ? status : 1;
  }
  if (failed && pids.size() < line.stages.size()) status = 1;
  if (status == 0 && failed) status = firstFailure ? firstFailure : 1;
  return status;
}

// Puts a failed line's output file back; says so when another program's lines keep it as it is.
void abandonOutput(SafeFile& file, int err) {
  if (!file.abandon()) Output(err).line(msg::kAppendedMeanwhile);
}

// The line's plan, its run, and the commit or abandon of its output file.
int runPlanned(ShellState& sh, const ParsedLine& line, int in, int out, int err,
               std::vector<int>& ran) {
  if (!line.error.empty()) {
    Output(err).line(line.error);
    return 1;
  }
  if (line.stages.empty()) return 0;
  Plan p;
  if (std::string e = makePlan(sh, line, in, p); !e.empty()) {
    if (p.inFd >= 0) ::close(p.inFd);
    Output(err).line(e);
    return 1;
  }
  bool failed = false;
  int status = 0;
  if (line.stages.size() == 1 && !p.programs[0])
    ran[0] = status = runSingleInternal(sh, line, p, in, out, err, failed);
  else
    status = runPipeline(sh, line, p, in, out, err, failed, ran);
  if (p.inFd >= 0) ::close(p.inFd);
  bool batchStopped = sh.batchStopped;  // Ctrl-C and Y: the question has shown "^C"
  sh.batchStopped = false;
  if (interrupted || status == 128 + SIGINT || batchStopped) {
    // Ctrl-C ends the line: nothing is committed. A terminal that echoes control characters
    // has already shown "^C".
    if (p.file) abandonOutput(*p.file, err);
    termios t;
    bool echoed = ::tcgetattr(in, &t) == 0 && (t.c_lflag & ECHOCTL);
    if (!batchStopped) Output(err).write(echoed ? "\n" : "^C\n");
    interrupted = 0;
    return status && status != 1 ? status : 128 + SIGINT;
  }
  interrupted = 0;
  if (p.file) {
    if (failed) {
      abandonOutput(*p.file, err);
    } else if (!p.file->commit()) {
      Output(err).line(writeErrorMessage(errno));
      status = status ? status : 1;
    }
  }
  return status;
}

}  // namespace

int runParsed(ShellState& sh, const ParsedLine& line, int in, int out, int err,
              std::vector<int>* stageStatus) {
  std::vector<int> ran(line.stages.size(), -1);
  int status = runPlanned(sh, line, in, out, err, ran);
  if (stageStatus) *stageStatus = ran;
  return status;
}

}  // namespace doscmd
