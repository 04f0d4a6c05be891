// FILTRA's table files: plain text, one directive a line, read into the rules the filter applies.
// The directives and their order of application are described in the README.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filtra {

enum class CaseMode { None, Upper, Lower };
enum class ListKind { None, Strings, Words };

// A replacement of a byte sequence of the input ("map", "drop", and built-in rules).
struct MapRule {
  std::string from;
  std::string to;
};

// A word-processor code starting with one of a range of bytes: either a fixed number of bytes
// in all, or "counted": code byte, sub-code byte, a 16-bit little-endian length n, n bytes.
struct CodeRule {
  unsigned char first = 0, last = 0;
  bool counted = false;
  uint32_t length = 0;
  std::string to;  // what replaces the code
};

struct Table {
  std::string name;  // as given, for messages
  CaseMode caseMode = CaseMode::None;
  std::vector<MapRule> maps;
  std::vector<MapRule> wordFinal;  // single characters replaced at the end of a word only
  std::string headerMagic;         // empty: no header rule; else codes apply after it only
  std::vector<CodeRule> codes;
  bool words = false;  // one word a line
  ListKind list = ListKind::None;
  unsigned wrapColumn = 0;  // 0: no wrapping
};

// Parses a table's text; throws kit::Failure(name, "line N: what is wrong").
Table parseTable(std::string_view text, const std::string& name);

// Finds and reads a table: the name the DOS way from the current directory (any case), then
// the bare name in the installed share directory. Throws kit::Failure when missing or wrong.
Table loadTable(const std::string& dosName);

// Reads the whole file behind a descriptor (tables and search lists are small).
std::string readAll(int fd, const std::string& name);

// Decodes a quoted string ("..." with \xHH, \u{H..}, \n \r \t \f \\ \"), a byte xHH or a
// character U+HHHH. Returns false with a reason when the token is not one of these.
bool parseLiteral(std::string_view token, std::string& out, std::string& why);

}  // namespace filtra
