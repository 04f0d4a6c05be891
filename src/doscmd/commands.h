// The internal commands: one entry per command (its names, handler, switches, help and
// statuses), the handlers (one file each) and the argument helpers they share.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doscmd/io.h"
#include "doscmd/messages.h"
#include "doscmd/parser.h"
#include "dosfs/dosfs.h"

namespace doscmd {

struct BatchFrame;

// What a command may change in the processor that runs it.
struct ShellState {
  dosfs::Drives drives;
  bool echoOn = true;
  bool exitRequested = false;
  int lastStatus = 0;  // what EXIT hands back
  int errorLevel = 0;  // what IF ERRORLEVEL tests: set by programs and DOS's external commands
  bool breakOn = false, verifyOn = false;
  BatchFrame* batch = nullptr;  // the batch file running, or nullptr
  int callDepth = 0;            // batch files running inside each other through CALL
  bool callPending = false;     // the next batch file runs inside the current one (CALL)
  bool batchAbort = false;      // Ctrl-C's "Terminate batch job" answered Y
  bool batchStopped = false;    // ... and the outermost batch file has ended, so its line has
  bool inFor = false;
};

// A command's words split into names and switches. A "/" starts a switch at the start of a word
// and wherever a known switch follows it ("A:\/P/W", "*.TXT/W"); elsewhere it is part of a path.
struct Args {
  std::vector<std::string> names;     // quotes removed
  std::vector<std::string> switches;  // upper case, without the "/": "P", "+3"
};

using Handler = int (*)(ShellState& sh, const Stage& st, const Args& a, Io& io);

// Everything the processor knows of one internal command. Each entry lives in its command's own
// file, beside its handler; commands.cpp lists them.
struct InternalCommand {
  const char* name;
  const char* alias = nullptr;
  Handler run = nullptr;
  // The switches it takes, blank-separated: "P" exactly, "A:" the letter with a value after it
  // ("/A:H", "/AH"), "-Y" exactly, "+n" a "+" and a number. Any other switch is refused before
  // the handler runs. nullptr: the command reads its words itself (ECHO's text, IF's condition).
  const char* switches = nullptr;
  const char* help = "";  // what "/?" shows
  // Whether its status is an ERRORLEVEL (DOS's external commands), and below which status the
  // command did its job (FIND's 1 is "no line found", a result): its output file is kept.
  bool setsErrorLevel = false;
  int doneBelow = 1;
  // Whether its words may name files it reads or changes, which a redirection of its line must
  // not overwrite; ECHO's and SET's words are text. IF and CALL run a command of their words:
  // innerLine gives it, and its words are judged instead.
  bool wordsAreFiles = true;
  std::string (*innerLine)(std::string_view tail) = nullptr;
  // The message for a switch it does not take ("%s" is the switch, "/X"), and the status of any
  // usage error.
  std::string_view badSwitch = msg::kInvalidSwitchOf;
  int usageStatus = 1;
};

// The command for a name (any case), or nullptr; and every command, in the table's order.
const InternalCommand* findInternal(std::string_view name);
std::span<const InternalCommand* const> internalCommands();
// Whether a stage runs inside the processor (an internal command, a drive change or a batch
// file), and running it there; "/?" as the first argument shows the command's help.
bool runsInside(const ShellState& sh, const Stage& st);
int runInside(ShellState& sh, const Stage& st, Io& io);
// Whether a stage may run a program: a program itself, a batch file, IF, FOR or CALL.
bool runsOtherCommands(const Stage& st);
// Whether a stage's status means its command did its job, so its output is kept: the command's
// own rule (FIND's and FC's 1, CHOICE's answers), any status of a batch file (its output is
// the batch's own, whatever its commands return), 0 for a program.
bool stageSucceeded(const ShellState& sh, const Stage& st, int status);

// Words split by a command's switches; the usage error of the first switch it does not take.
Args splitArgs(const std::vector<std::string>& words, const InternalCommand& c);
std::optional<std::string> unknownSwitch(const Args& a, const InternalCommand& c);
int refuseSwitch(const InternalCommand& c, std::string_view sw, Io& io);
bool hasSwitch(const Args& a, std::string_view sw);

// The message for a path that could not be used, with the name where DOS gave one.
std::string pathError(dosfs::Error e, std::string_view name);
// DOS devices by name: any directory, any extension, one trailing colon ("NUL", "prn:",
// "com1.txt"), upper-cased: NUL, CON, PRN and LPT1 to LPT3 (all the one printer), or AUX, COM1
// to COM4 and CLOCK$, which have nothing behind them here: reading or writing them is DOS's read
// or write fault. No command makes a host file of such a name.
std::optional<std::string> deviceName(std::string_view name);
bool isPrinter(std::string_view device);
bool unattachedDevice(std::string_view device);
// A file a command reads, opened (in: the command's standard input, which CON reads): NUL reads
// as an empty file, the printer and the unattached devices give their read fault; -1 and the
// message ("File not found - X", "Access denied - X" for a directory) when it cannot be read.
int openInput(const ShellState& sh, const std::string& name, int in, std::string& error);
// A number with thousands separators, right-justified in a field.
std::string groupDigits(uint64_t n);
std::string padLeft(std::string_view s, size_t width);
std::string padRight(std::string s, size_t width);
// DIR's pieces: a short name cut into its name and extension ("." and ".." stay whole), and one
// line of the long listing for an entry shown under the given short name.
void splitShortName(const std::string& shortName, std::string& name, std::string& ext);
std::string dirEntryLine(const std::string& shortName, const dosfs::Entry& e);
// Whether a DOS name without wildcards is an existing directory (DIR and DEL take its files).
bool namesDirectory(const ShellState& sh, const std::string& dosName);
// Whether two host paths name the same file (hard links and case aliases included).
bool sameFile(const std::string& a, const std::string& b);
// DOS's rename template applied to one name: "?" keeps the name's character, "*" the rest of
// its field, other characters replace.
std::string applyRenameTemplate(std::string_view tmpl, std::string_view name);

// The drive change ("A:").
int changeDrive(ShellState& sh, const Stage& st, Io& io);
// DIR /P's pages: 23 lines fill one, DIR's own header lines among them, so the "Volume" and
// "Directory of" lines stay on the first; then "Press any key to continue . . ." and
// "(continuing DIR)" begins the next. Ctrl-C at the pause leaves `interrupted` set.
struct DirPager {
  bool on = false;
  std::string dir;
  int left = 23;
  void wrote(Io& io, int lines = 1);
};

// DIR with any switch beyond /P, /W and /B, or with DIRCMD set.
bool wantsDirSwitches(const Args& a);
int dirWithSwitches(ShellState& sh, const Stage& st, Io& io);

}  // namespace doscmd
