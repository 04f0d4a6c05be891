// The internal commands: one table of (name, aliases, handler), the handlers (one file each)
// and the argument helpers they share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doscmd/io.h"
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
  bool inFor = false;
};

using Handler = int (*)(ShellState& sh, const Stage& st, Io& io);

struct InternalCommand {
  const char* name;
  const char* alias;  // or nullptr
  Handler run;
};

// The command for a name (any case), or nullptr.
const InternalCommand* findInternal(std::string_view name);
// Whether a stage runs inside the processor (an internal command, a drive change or a batch
// file), and running it there; "/?" as the first argument shows the command's help.
bool runsInside(const ShellState& sh, const Stage& st);
int runInside(ShellState& sh, const Stage& st, Io& io);

// A command's words split into names and switches. A "/" starts a switch at the start of a word
// and wherever a known switch follows it ("A:\/P/W", "*.TXT/W"); elsewhere it is part of a path.
struct Args {
  std::vector<std::string> names;     // quotes removed
  std::vector<std::string> switches;  // upper case, without the "/": "P", "+3"
};
Args splitArgs(const std::vector<std::string>& words, std::string_view knownSwitches);
// The first switch that is not in the list, for "Invalid switch - /X".
std::optional<std::string> unknownSwitch(const Args& a, const std::vector<std::string>& known);
bool hasSwitch(const Args& a, std::string_view sw);

// The message for a path that could not be used, with the name where DOS gave one.
std::string pathError(dosfs::Error e, std::string_view name);
// DOS devices by name: any directory, any extension, one trailing colon ("NUL", "prn:").
std::optional<std::string> deviceName(std::string_view name);
// A number with thousands separators, right-justified in a field.
std::string groupDigits(uint64_t n);
std::string padLeft(std::string_view s, size_t width);
std::string padRight(std::string s, size_t width);
// DIR's pieces: a short name cut into its name and extension ("." and ".." stay whole), and one
// line of the long listing for an entry shown under the given short name.
void splitShortName(const std::string& shortName, std::string& name, std::string& ext);
std::string dirEntryLine(const std::string& shortName, const dosfs::Entry& e);
bool isDirectory(const std::string& hostPath);
// Whether a DOS name without wildcards is an existing directory (DIR and DEL take its files).
bool namesDirectory(const ShellState& sh, const std::string& dosName);
// Whether two host paths name the same file (hard links and case aliases included).
bool sameFile(const std::string& a, const std::string& b);
// DOS's rename template applied to one name: "?" keeps the name's character, "*" the rest of
// its field, other characters replace.
std::string applyRenameTemplate(std::string_view tmpl, std::string_view name);

int cmdDir(ShellState&, const Stage&, Io&);
int cmdType(ShellState&, const Stage&, Io&);
int cmdCopy(ShellState&, const Stage&, Io&);
int cmdDel(ShellState&, const Stage&, Io&);
int cmdRen(ShellState&, const Stage&, Io&);
int cmdFind(ShellState&, const Stage&, Io&);
int cmdSort(ShellState&, const Stage&, Io&);
int cmdCd(ShellState&, const Stage&, Io&);
int cmdDrive(ShellState&, const Stage&, Io&);
int cmdCls(ShellState&, const Stage&, Io&);
int cmdEcho(ShellState&, const Stage&, Io&);
int cmdMd(ShellState&, const Stage&, Io&);
int cmdRd(ShellState&, const Stage&, Io&);
int cmdVer(ShellState&, const Stage&, Io&);
int cmdExit(ShellState&, const Stage&, Io&);
int cmdSet(ShellState&, const Stage&, Io&);
int cmdPath(ShellState&, const Stage&, Io&);
int cmdPrompt(ShellState&, const Stage&, Io&);
int cmdRem(ShellState&, const Stage&, Io&);
int cmdPause(ShellState&, const Stage&, Io&);
int cmdGoto(ShellState&, const Stage&, Io&);
int cmdIf(ShellState&, const Stage&, Io&);
int cmdFor(ShellState&, const Stage&, Io&);
int cmdCall(ShellState&, const Stage&, Io&);
int cmdShift(ShellState&, const Stage&, Io&);
int cmdChoice(ShellState&, const Stage&, Io&);
int cmdMore(ShellState&, const Stage&, Io&);
int cmdDate(ShellState&, const Stage&, Io&);
int cmdTime(ShellState&, const Stage&, Io&);
int cmdVol(ShellState&, const Stage&, Io&);
int cmdBreak(ShellState&, const Stage&, Io&);
int cmdVerify(ShellState&, const Stage&, Io&);
int cmdTruename(ShellState&, const Stage&, Io&);
int cmdMove(ShellState&, const Stage&, Io&);
int cmdXcopy(ShellState&, const Stage&, Io&);
int cmdAttrib(ShellState&, const Stage&, Io&);
int cmdDeltree(ShellState&, const Stage&, Io&);
int cmdTree(ShellState&, const Stage&, Io&);
int cmdFc(ShellState&, const Stage&, Io&);
// DIR with any of /A, /O, /S or /L, or with DIRCMD set.
bool wantsDirSwitches(const Stage& st);
int cmdDirSwitches(ShellState&, const Stage&, Io&);

}  // namespace doscmd
