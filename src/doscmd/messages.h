// Every message the command processor prints, in DOS's words (DOS 6.22's form where versions
// differ), so tests can compare them exactly and one place holds the wording.
#pragma once

#include <string>
#include <string_view>

namespace doscmd::msg {

inline constexpr std::string_view kBadCommand = "Bad command or file name";
inline constexpr std::string_view kInvalidDrive = "Invalid drive specification";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kPathNotFound = "Path not found";
inline constexpr std::string_view kAccessDenied = "Access denied";
inline constexpr std::string_view kRequiredParameter = "Required parameter missing";
inline constexpr std::string_view kInvalidParameter = "Invalid parameter";
inline constexpr std::string_view kInvalidSwitch = "Invalid switch";
inline constexpr std::string_view kTooManyParameters = "Too many parameters";
inline constexpr std::string_view kParameterFormat = "Parameter format not correct";
inline constexpr std::string_view kInvalidDirectory = "Invalid directory";
inline constexpr std::string_view kDuplicateName = "Duplicate file name or file not found";
inline constexpr std::string_view kInvalidFilename = "Invalid filename or file not found";
inline constexpr std::string_view kInvalidPathOrName = "Invalid path or file name";
inline constexpr std::string_view kCopyOntoItself = "File cannot be copied onto itself";
inline constexpr std::string_view kDestinationLost = "Content of destination lost before copy";
inline constexpr std::string_view kFileCreation = "File creation error";
inline constexpr std::string_view kInsufficientDisk = "Insufficient disk space";
inline constexpr std::string_view kSyntaxError = "Syntax error";
inline constexpr std::string_view kTooManyFiles = "Too many open files";
inline constexpr std::string_view kPipeError = "Intermediate file error during pipe";
inline constexpr std::string_view kWriteFaultCon = "Write fault error writing device CON";
inline constexpr std::string_view kUnableCreateDir = "Unable to create directory";
inline constexpr std::string_view kRemoveDirFailed =
    "Invalid path, not directory,\nor directory not empty";
inline constexpr std::string_view kPressAnyKey = "Press any key to continue . . .";
inline constexpr std::string_view kAllFilesDeleted = "All files in directory will be deleted!";
inline constexpr std::string_view kAreYouSure = "Are you sure (Y/N)?";
inline constexpr std::string_view kDeleteQuestion = ",    Delete (Y/N)?";
inline constexpr std::string_view kEchoIsOn = "ECHO is on";
inline constexpr std::string_view kEchoIsOff = "ECHO is off";
inline constexpr std::string_view kNoLabel = " has no label";
inline constexpr std::string_view kDirectoryOf = " Directory of ";
inline constexpr std::string_view kFilesCopied = " file(s) copied";
inline constexpr std::string_view kFilesListed = " file(s)";
inline constexpr std::string_view kBytes = " bytes";
inline constexpr std::string_view kBytesFree = " bytes free";
inline constexpr std::string_view kFindPrefix = "FIND: ";
inline constexpr std::string_view kSortPrefix = "SORT: ";
inline constexpr std::string_view kFindHeader = "---------- ";
inline constexpr std::string_view kInvalidSwitchOf = "Invalid switch - %s";
inline constexpr std::string_view kFindInvalidSwitch = "FIND: Invalid switch";
inline constexpr std::string_view kSortInvalidSwitch = "SORT: Invalid switch";

// Messages of this processor with no DOS counterpart.
inline constexpr std::string_view kLineTooLong = "Command line too long";
// A line of a text longer than FIND, SORT or FC hold (text.h's kTextLineLimit, SORT's memory).
inline constexpr std::string_view kTextLineTooLong = "Line too long";
inline constexpr std::string_view kInputShortened =
    "Read fault error: a file was shortened while it was read";
inline constexpr std::string_view kAppendedMeanwhile =
    "This line's output is left in the file: another program appended to it meanwhile";
inline constexpr std::string_view kOutputIsInput =
    "Output file is also an input of this line, nothing done";
inline constexpr std::string_view kNoPrinter =
    "No printer is set up: set QUARLEX_PRINTER to a command that prints\n"
    "its standard input (for example: lp)";
inline constexpr std::string_view kPrintKept = "The printed text is kept in this file:";
inline constexpr std::string_view kPrintNotKept = "The printed text could not be kept in:";
inline constexpr std::string_view kWriteFault = "Write fault error writing device %s";
inline constexpr std::string_view kReadFault = "Read fault error reading device %s";
// The command processor's file safety: names told apart by case, writes that finish or leave
// the file as it was.
inline constexpr std::string_view kAmbiguousName =
    "Name matches several files that differ only in case";

// The batch files, the environment and the rest of DOS's everyday commands.
inline constexpr std::string_view kLabelNotFound = "Label not found";
inline constexpr std::string_view kTerminateBatch = "Terminate batch job (Y/N)?";
inline constexpr std::string_view kForNested = "FOR cannot be nested";
inline constexpr std::string_view kInsufficientMemory = "Insufficient memory";
inline constexpr std::string_view kNoPath = "No Path";
inline constexpr std::string_view kMustSpecifyOnOff = "Must specify ON or OFF";
inline constexpr std::string_view kBreakIs = "BREAK is ";
inline constexpr std::string_view kVerifyIs = "VERIFY is ";
inline constexpr std::string_view kMore = "-- More --";
inline constexpr std::string_view kLineNumber = "Line number: ";
inline constexpr std::string_view kCurrentDate = "Current date is ";
inline constexpr std::string_view kEnterDate = "Enter new date (mm-dd-yy): ";
inline constexpr std::string_view kCurrentTime = "Current time is ";
inline constexpr std::string_view kEnterTime = "Enter new time: ";
inline constexpr std::string_view kClockNotSet =
    "The host's clock is not set from here: date and time unchanged";
inline constexpr std::string_view kVolumeInDrive = " Volume in drive ";
inline constexpr std::string_view kBatchFileMissing = "Batch file missing";
inline constexpr std::string_view kChoiceKeys =
    "CHOICE: invalid choice switch syntax. "
    "Expected form: /C[:]choices";
inline constexpr std::string_view kChoiceTimeout =
    "CHOICE: Incorrect timeout syntax.  "
    "Expected form Tc,nn or T:c,nn";
inline constexpr std::string_view kOverwrite = "Overwrite ";
inline constexpr std::string_view kYesNoAll = " (Yes/No/All)?";
inline constexpr std::string_view kMoveOk = " [ok]";
inline constexpr std::string_view kManyToOne = "Cannot move multiple files to a single file";
inline constexpr std::string_view kXcopyManyToOne = "Cannot copy multiple files to a single file";
inline constexpr std::string_view kReadingSource = "Reading source file(s)...";
inline constexpr std::string_view kXcopyCopied = " File(s) copied";
inline constexpr std::string_view kXcopyCyclic = "Cannot perform a cyclic copy";
inline constexpr std::string_view kXcopyFileOrDir =
    "Does %s specify a file name\nor directory name on the target\n(F = file, D = directory)?";
inline constexpr std::string_view kDeltreeDir =
    "Delete directory \"%s\" and all its subdirectories? [yn] ";
inline constexpr std::string_view kDeltreeFile = "Delete file \"%s\"? [yn] ";
inline constexpr std::string_view kDeleting = "Deleting ";
inline constexpr std::string_view kTreeHeader = "Directory PATH listing";
inline constexpr std::string_view kNoSubdirs = "No subdirectories exist";
inline constexpr std::string_view kInvalidPath = "Invalid path";
inline constexpr std::string_view kFcComparing = "Comparing files ";
inline constexpr std::string_view kFcNoDifferences = "FC: no differences encountered";
inline constexpr std::string_view kFcCannotOpen = "FC: cannot open ";
inline constexpr std::string_view kFcResyncFailed = "Resync failed.  Files are too different";
inline constexpr std::string_view kParameterNotAllowed = "Parameter value not allowed";

// A name as a message shows it: as it is, unless it holds control characters (an escape
// sequence in a file name would act on the terminal); then quoted the way a shell reads it back,
// as coreutils quotes it: 'ab'$'\033''[2J'.
inline std::string quotedName(std::string_view name) {
  auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
  bool plain = true;
  for (char c : name) plain = plain && !control(static_cast<unsigned char>(c));
  if (plain) return std::string(name);
  std::string out;
  bool quoted = false;  // inside '...'
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (control(c)) {
      if (quoted) out += '\'';
      quoted = false;
      const char digits[] = {'$',
                             '\'',
                             '\\',
                             static_cast<char>('0' + (c >> 6)),
                             static_cast<char>('0' + ((c >> 3) & 7)),
                             static_cast<char>('0' + (c & 7)),
                             '\''};
      out.append(digits, sizeof digits);
    } else {
      if (!quoted) out += '\'';
      quoted = true;
      if (ch == '\'')
        out += "'\\''";  // a quote ends the quoting, is escaped, starts it again
      else
        out += ch;
    }
  }
  if (quoted) out += '\'';
  return out;
}

// A message with its "%s" filled in (a name, quoted as quotedName does).
inline std::string fillIn(std::string_view message, std::string_view value) {
  size_t at = message.find("%s");
  if (at == std::string_view::npos) return std::string(message);
  // Built from its parts: GCC 12 at -O3 warns that replace() in place may overlap.
  std::string s(message.substr(0, at));
  s.append(quotedName(value)).append(message.substr(at + 2));
  return s;
}

// DOS's form of a message about one name: "File not found - NOVEL.TXT".
inline std::string withName(std::string_view message, std::string_view name) {
  return std::string(message) + " - " + quotedName(name);
}

}  // namespace doscmd::msg
