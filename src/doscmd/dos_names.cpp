// The names of DOS 6.22's internal commands and standard external programs (with those of its
// supplemental disk): none of them may start a host program of the same name.
#include <algorithm>
#include <string_view>

#include "doscmd/programs.h"

namespace doscmd {
namespace {

constexpr std::string_view kDosNames[] = {
    "APPEND",   "ASSIGN",   "ATTRIB",   "BACKUP",   "BREAK",    "CALL",     "CD",       "CHCP",
    "CHDIR",    "CHKDSK",   "CHKSTATE", "CHOICE",   "CLS",      "COMMAND",  "COMP",     "COPY",
    "CTTY",     "DATE",     "DBLSPACE", "DEBUG",    "DEFRAG",   "DEL",      "DELOLDOS", "DELTREE",
    "DIR",      "DISKCOMP", "DISKCOPY", "DOSKEY",   "DOSSHELL", "DRVSPACE", "ECHO",     "EDIT",
    "EDLIN",    "EMM386",   "ERASE",    "EXE2BIN",  "EXIT",     "EXPAND",   "FASTHELP", "FASTOPEN",
    "FC",       "FDISK",    "FIND",     "FOR",      "FORMAT",   "GOTO",     "GRAFTABL", "GRAPHICS",
    "HELP",     "IF",       "INTERLNK", "INTERSVR", "JOIN",     "KEYB",     "LABEL",    "LH",
    "LOADFIX",  "LOADHIGH", "MD",       "MEM",      "MEMMAKER", "MIRROR",   "MKDIR",    "MODE",
    "MORE",     "MOVE",     "MSAV",     "MSBACKUP", "MSCDEX",   "MSD",      "MWAV",     "MWAVTSR",
    "MWBACKUP", "MWUNDEL",  "NLSFUNC",  "PATH",     "PAUSE",    "POWER",    "PRINT",    "PROMPT",
    "QBASIC",   "RD",       "RECOVER",  "REM",      "REN",      "RENAME",   "REPLACE",  "RESTORE",
    "RMDIR",    "SCANDISK", "SET",      "SETVER",   "SHARE",    "SHIFT",    "SIZER",    "SMARTDRV",
    "SMARTMON", "SORT",     "SUBST",    "SYS",      "TIME",     "TREE",     "TRUENAME", "TYPE",
    "UNDELETE", "UNFORMAT", "VER",      "VERIFY",   "VOL",      "VSAFE",    "XCOPY",
};

}  // namespace

bool isDosCommandName(const std::string& word) {
  std::string u = dosfs::upper(word);
  size_t slash = u.find_last_of("\\/:");
  if (slash != std::string::npos) u.erase(0, slash + 1);
  for (const char* ext : {".COM", ".EXE", ".BAT"})
    if (u.size() > 4 && u.compare(u.size() - 4, 4, ext) == 0) u.resize(u.size() - 4);
  return std::find(std::begin(kDosNames), std::end(kDosNames), u) != std::end(kDosNames);
}

}  // namespace doscmd
