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

// What a command may change in the processor that runs it.
struct ShellState {
  dosfs::Drives drives;
  bool echoOn = true;
  bool exitRequested = false;
  int lastStatus = 0;  // what EXIT hands back
};

using Handler = int (*)(ShellState& sh, const Stage& st, Io& io);

struct InternalCommand {
  const char* name;
  const char* alias;  // or nullptr
  Handler run;
};

// The command for a name (any case), or nullptr.
const InternalCommand* findInternal(std::string_view name);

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

}  // namespace doscmd
