// The help texts: a line saying what the command does, its syntax, then its parameters.
#include "doscmd/help.h"

namespace doscmd {
namespace {

struct Help {
  const char* name;
  const char* text;
};

const Help kHelp[] = {
    {"DIR",
     "Displays a list of files and subdirectories in a directory.\n\n"
     "DIR [drive:][path][filename] [/P] [/W] [/B]\n\n"
     "  [drive:][path][filename]\n"
     "              Specifies drive, directory, and/or files to list.\n"
     "  /P          Pauses after each screenful of information.\n"
     "  /W          Uses wide list format.\n"
     "  /B          Uses bare format (no heading information or summary).\n"},
    {"TYPE",
     "Displays the contents of text files.\n\n"
     "TYPE [drive:][path]filename [...]\n"},
    {"COPY",
     "Copies one or more files to another location.\n\n"
     "COPY [/Y|/-Y] [/A | /B] source [/A | /B] [+ source [/A | /B] [+ ...]]\n"
     "     [destination [/A | /B]]\n\n"
     "  source       Specifies the file or files to be copied.\n"
     "  /A           Indicates an ASCII text file.\n"
     "  /B           Indicates a binary file.\n"
     "  destination  Specifies the directory and/or filename for the new file(s).\n"
     "  /Y           Suppresses prompting to confirm you want to overwrite an\n"
     "               existing destination file.\n"
     "  /-Y          Causes prompting to confirm you want to overwrite an\n"
     "               existing destination file.\n"},
    {"DEL",
     "Deletes one or more files.\n\n"
     "DEL [drive:][path]filename [/P]\n"
     "ERASE [drive:][path]filename [/P]\n\n"
     "  /P  Prompts for confirmation before deleting each file.\n"},
    {"REN",
     "Renames a file or files.\n\n"
     "RENAME [drive:][path]filename1 filename2\n"
     "REN [drive:][path]filename1 filename2\n"},
    {"FIND",
     "Searches for a text string in a file or files.\n\n"
     "FIND [/V] [/C] [/N] [/I] \"string\" [[drive:][path]filename[ ...]]\n\n"
     "  /V        Displays all lines NOT containing the specified string.\n"
     "  /C        Displays only the count of lines containing the string.\n"
     "  /N        Displays line numbers with the displayed lines.\n"
     "  /I        Ignores the case of characters when searching for the string.\n"},
    {"SORT",
     "Sorts input and writes results to the screen, a file, or another device.\n\n"
     "SORT [/R] [/+n] [[drive1:][path1]filename1] [> [drive2:][path2]filename2]\n\n"
     "  /R  Reverses the sort order.\n"
     "  /+n Sorts the file according to characters in column n.\n"},
    {"CD",
     "Displays the name of or changes the current directory.\n\n"
     "CHDIR [drive:][path]\nCHDIR[..]\nCD [drive:][path]\nCD[..]\n"},
    {"CLS", "Clears the screen.\n\nCLS\n"},
    {"ECHO",
     "Displays messages, or turns command-echoing on or off.\n\n"
     "  ECHO [ON | OFF]\n  ECHO [message]\n\n"
     "Type ECHO without parameters to display the current echo setting.\n"},
    {"MD", "Creates a directory.\n\nMKDIR [drive:]path\nMD [drive:]path\n"},
    {"RD", "Removes (deletes) a directory.\n\nRMDIR [drive:]path\nRD [drive:]path\n"},
    {"VER", "Displays the command processor version.\n\nVER\n"},
    {"EXIT", "Quits the command processor.\n\nEXIT\n"},
    {"SET",
     "Displays, sets, or removes environment variables.\n\n"
     "SET [variable=[string]]\n\n"
     "  variable  Specifies the environment-variable name.\n"
     "  string    Specifies a series of characters to assign to the variable.\n\n"
     "Type SET without parameters to display the current environment variables.\n"},
    {"PATH",
     "Displays or sets a search path for executable files.\n\n"
     "PATH [[drive:]path[;...]]\nPATH ;\n\n"
     "Type PATH ; to clear all search-path settings.\n"
     "Type PATH without parameters to display the current path.\n"},
    {"PROMPT",
     "Changes the command prompt.\n\n"
     "PROMPT [text]\n\n"
     "  text    Specifies a new command prompt.\n\n"
     "Prompt can be made up of normal characters and the following special codes:\n\n"
     "  $Q   = (equal sign)\n  $$   $ (dollar sign)\n  $T   Current time\n"
     "  $D   Current date\n  $P   Current drive and path\n  $V   Version number\n"
     "  $N   Current drive\n  $G   > (greater-than sign)\n  $L   < (less-than sign)\n"
     "  $B   | (pipe)\n  $H   Backspace (erases previous character)\n"
     "  $E   Escape code (ASCII code 27)\n  $_   Carriage return and linefeed\n\n"
     "Type PROMPT without parameters to reset the prompt to the default setting.\n"},
    {"REM", "Records comments (remarks) in a batch file.\n\nREM [comment]\n"},
    {"PAUSE", "Suspends processing of a batch program.\n\nPAUSE\n"},
    {"GOTO",
     "Directs the command processor to a labelled line in a batch program.\n\n"
     "GOTO label\n\n"
     "  label   Specifies a text string used in the batch program as a label.\n\n"
     "You type a label on a line by itself, beginning with a colon.\n"},
    {"IF",
     "Performs conditional processing in batch programs.\n\n"
     "IF [NOT] ERRORLEVEL number command\n"
     "IF [NOT] string1==string2 command\n"
     "IF [NOT] EXIST filename command\n\n"
     "  NOT               Specifies that the command processor should carry out\n"
     "                    the command only if the condition is false.\n"
     "  ERRORLEVEL number Specifies a true condition if the last program run\n"
     "                    returned an exit code equal to or greater than the number.\n"
     "  command           Specifies the command to carry out if the condition is met.\n"
     "  string1==string2  Specifies a true condition if the specified text strings match.\n"
     "  EXIST filename    Specifies a true condition if the specified filename exists.\n"},
    {"FOR",
     "Runs a specified command for each file in a set of files.\n\n"
     "FOR %variable IN (set) DO command [command-parameters]\n\n"
     "  %variable  Specifies a replaceable parameter.\n"
     "  (set)      Specifies a set of one or more files.  Wildcards may be used.\n"
     "  command    Specifies the command to carry out for each file.\n\n"
     "To use the FOR command in a batch program, specify %%variable instead of\n"
     "%variable.\n"},
    {"CALL",
     "Calls one batch program from another.\n\n"
     "CALL [drive:][path]filename [batch-parameters]\n"},
    {"SHIFT", "Changes the position of replaceable parameters in a batch file.\n\nSHIFT\n"},
    {"CHOICE",
     "Waits for the user to choose one of a set of choices.\n\n"
     "CHOICE [/C[:]choices] [/N] [/S] [/T[:]c,nn] [text]\n\n"
     "/C[:]choices Specifies allowable keys. Default is YN\n"
     "/N           Do not display choices and ? at end of prompt string.\n"
     "/S           Treat choice keys as case sensitive.\n"
     "/T[:]c,nn    Default choice to c after nn seconds\n"
     "text         Prompt string to display\n\n"
     "ERRORLEVEL is set to offset of key user presses in choices.\n"},
    {"MORE",
     "Displays output one screen at a time.\n\n"
     "MORE [drive:][path]filename\n"
     "MORE < [drive:][path]filename\n"
     "command-name | MORE [drive:][path][filename]\n"},
    {"DATE", "Displays the date.\n\nDATE\n\nThe host's clock is never set from here.\n"},
    {"TIME", "Displays the time.\n\nTIME\n\nThe host's clock is never set from here.\n"},
    {"VOL", "Displays the disk volume label and serial number, if they exist.\n\nVOL [drive:]\n"},
    {"BREAK",
     "Sets or clears extended CTRL+C checking.\n\nBREAK [ON | OFF]\n\n"
     "Type BREAK without a parameter to display the current BREAK setting.\n"},
    {"VERIFY",
     "Directs the command processor to verify that your files are written correctly to a\n"
     "disk.\n\nVERIFY [ON | OFF]\n\n"
     "Type VERIFY without a parameter to display the current VERIFY setting.\n"},
    {"TRUENAME", "Displays the full name of a file or directory.\n\nTRUENAME [drive:][path]\n"},
    {"MOVE",
     "Moves files and renames files and directories.\n\n"
     "To move one or more files:\n"
     "MOVE [/Y | /-Y] [drive:][path]filename1[,...] destination\n\n"
     "To rename a directory:\n"
     "MOVE [/Y | /-Y] [drive:][path]dirname1 dirname2\n\n"
     "  /Y    Suppresses prompting to confirm overwriting of the destination.\n"
     "  /-Y   Causes prompting to confirm overwriting of the destination.\n"},
    {"XCOPY",
     "Copies files (except hidden and system files) and directory trees.\n\n"
     "XCOPY source [destination] [/S [/E]] [/Y|/-Y]\n\n"
     "  source       Specifies the file(s) to copy.\n"
     "  destination  Specifies the location and/or name of new files.\n"
     "  /S           Copies directories and subdirectories except empty ones.\n"
     "  /E           Copies any subdirectories, even if empty.\n"
     "  /Y           Overwrites existing files without prompting.\n"
     "  /-Y          Prompts you before overwriting existing files.\n"},
    {"ATTRIB",
     "Displays or changes file attributes.\n\n"
     "ATTRIB [+R | -R] [[drive:][path]filename] [/S]\n\n"
     "  +   Sets an attribute.\n"
     "  -   Clears an attribute.\n"
     "  R   Read-only file attribute (the owner may not write the file).\n"
     "  H   Hidden file attribute (a name that begins with a dot); shown, not changed.\n"
     "  /S  Processes files in all directories in the specified path.\n"},
    {"DELTREE",
     "Deletes a directory and all the subdirectories and files in it.\n\n"
     "DELTREE [/Y] [drive:]path [[drive:]path[...]]\n\n"
     "  /Y              Suppresses prompting to confirm you want to delete\n"
     "                  the subdirectory.\n"
     "  [drive:]path    Specifies the name of the directory you want to delete.\n"},
    {"TREE",
     "Graphically displays the directory structure of a drive or path.\n\n"
     "TREE [drive:][path] [/F] [/A]\n\n"
     "   /F   Display the names of the files in each directory.\n"
     "   /A   Use ASCII instead of extended characters.\n"},
    {"FC",
     "Compares two files and displays the differences between them.\n\n"
     "FC [/C] [/N] [drive1:][path1]filename1 [drive2:][path2]filename2\n"
     "FC /B [drive1:][path1]filename1 [drive2:][path2]filename2\n\n"
     "  /B     Performs a binary comparison.\n"
     "  /C     Disregards the case of letters.\n"
     "  /N     Displays the line numbers on an ASCII comparison.\n"},
};

}  // namespace

std::string commandHelp(std::string_view name) {
  for (const Help& h : kHelp)
    if (name == h.name) return h.text;
  return "";
}

}  // namespace doscmd
