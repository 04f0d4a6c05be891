// Answers as command-line data: the checks that keep each answer one name, string or word, and
// the quoting that the command processor reads back as that answer.
#include "console/answers.h"

#include <algorithm>

namespace console {
namespace {

const char kNotAName[] = "File names cannot hold \" < > | + or control keys -- Check the name";
const char kNotAWord[] = "Answers cannot hold \" or begin with / -- Check the answer";
const char kNotASetting[] = "Settings cannot hold \" or / -- Check the answer";
const char kNotAProgram[] =
    "Program names hold letters, digits and . _ - ~ \\ : only -- Check the name";

bool asciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Characters the command processor gives no meaning outside quotes; a byte beyond ASCII is part
// of a letter.
bool plain(unsigned char c) {
  return asciiAlnum(c) || c >= 0x80 ||
         std::string_view("\\:._-*?~@,+=").find(static_cast<char>(c)) != std::string_view::npos;
}

bool control(unsigned char c) {
  return c < 32 || c == 127;
}

std::string quotedIfNeeded(std::string word) {
  bool needed = std::any_of(word.begin(), word.end(),
                            [](char c) { return !plain(static_cast<unsigned char>(c)); });
  return needed ? "\"" + word + "\"" : word;
}

void refuseIf(std::string_view answer, std::string_view refused, const char* message) {
  for (char c : answer)
    if (control(static_cast<unsigned char>(c)) || refused.find(c) != std::string_view::npos)
      throw BadAnswer{message};
}

}  // namespace

std::string fileName(std::string_view answer) {
  refuseIf(answer, "\"<>|+", kNotAName);
  std::string name(answer);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

std::string fileWord(std::string_view answer) {
  return quotedIfNeeded(fileName(answer));
}

std::string searchString(std::string_view answer) {
  std::string out = "\"";
  for (char c : answer) out += c == '"' ? "\"\"" : std::string(1, c);
  return out + "\"";
}

std::string argumentWord(std::string_view answer) {
  refuseIf(answer, "\"", kNotAWord);
  if (!answer.empty() && answer[0] == '/') throw BadAnswer{kNotAWord};
  return quotedIfNeeded(std::string(answer));
}

std::string switchValue(std::string_view answer) {
  refuseIf(answer, "\"/", kNotASetting);
  return quotedIfNeeded(std::string(answer));
}

std::string programWord(std::string_view answer) {
  for (char c : answer) {
    auto u = static_cast<unsigned char>(c);
    if (!asciiAlnum(u) && std::string_view("._-~\\:").find(c) == std::string_view::npos)
      throw BadAnswer{kNotAProgram};
  }
  return std::string(answer);
}

}  // namespace console
