// The command line parser: a pure function from one DOS command line to its pipeline stages,
// each with its program, its argument words and the redirections that apply to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doscmd {

// Where a stage's standard output goes: a file name as typed (a trailing ":" of a device name
// dropped), replacing or appending.
struct OutputRedirect {
  std::string target;
  bool append = false;
};

// One command of a pipeline.
struct Stage {
  std::string program;               // the command word: "DIR", "FILTRA", "A:" (a drive change)
  std::vector<std::string> args;     // words split at blanks, as typed; quotes kept
  std::string tail;                  // the rest of the command after the word, redirections removed
  std::optional<std::string> input;  // "<" (first stage only)
  std::optional<OutputRedirect> output;  // ">" or ">>" (last stage only)
};

struct ParsedLine {
  std::vector<Stage> stages;  // empty for a blank line
  std::string error;          // a DOS message ("Syntax error") when the line cannot run
};

// The longest line the processor takes; a longer one is refused before anything runs.
inline constexpr size_t kMaxLineLength = 8191;

// DOS's rules: the command word ends at a blank, "/", "<", ">", "|" or a quote, and an internal
// command's name also at ".", "\", "+", ":", "=", ";" or "," ("CD.." is CD ".."); double quotes
// keep blanks and redirection characters inside a word; redirections may stand anywhere in the
// line, "<" feeds the first command of a pipeline and ">"/">>" take the output of the last (the
// last one written wins, and any ">>" makes it append).
ParsedLine parseLine(std::string_view line);

// A word without its double quotes ("\"my file.txt\"" -> "my file.txt").
std::string unquote(std::string_view word);

// Whether a name is one of the processor's own commands (any case).
bool isInternal(std::string_view name);

}  // namespace doscmd
