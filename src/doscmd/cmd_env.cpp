// SET, PATH and PROMPT, and the prompt's "$" codes.
#include <ctime>

#include "doscmd/batch.h"
#include "doscmd/messages.h"

namespace doscmd {
namespace {

std::string leftTrimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  return b == std::string_view::npos ? "" : std::string(s.substr(b));
}

std::string twoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

}  // namespace

int cmdSet(ShellState&, const Stage& st, Io& io) {
  std::string tail = leftTrimmed(st.tail);
  if (tail.find_last_not_of(" \t") == std::string::npos) {
    for (const std::string& v : allVars()) io.out->line(v);
    return 0;
  }
  size_t eq = tail.find('=');
  if (eq == std::string::npos || eq == 0) return io.usage(msg::kSyntaxError);
  setVar(tail.substr(0, eq), tail.substr(eq + 1));
  return 0;
}

int cmdPath(ShellState&, const Stage& st, Io& io) {
  std::string tail = leftTrimmed(st.tail);
  tail.erase(tail.find_last_not_of(" \t") + 1);
  if (tail.empty()) {
    auto p = getVar("PATH");
    io.out->line(p ? "PATH=" + *p : std::string(msg::kNoPath));
    return 0;
  }
  if (tail[0] == '=') tail.erase(0, 1);
  setVar("PATH", tail == ";" ? "" : tail);
  return 0;
}

int cmdPrompt(ShellState&, const Stage& st, Io&) {
  std::string tail = leftTrimmed(st.tail);
  if (!tail.empty() && tail[0] == '=') tail.erase(0, 1);
  setVar("PROMPT", tail);
  return 0;
}

std::string expandPrompt(const ShellState& sh, std::string_view codes) {
  std::string out;
  std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  char d = sh.drives.currentDrive();
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] != '$') {
      out += codes[i];
      continue;
    }
    if (++i >= codes.size()) break;  // a lone "$" at the end is ignored
    switch (codes[i]) {
      case 'p':
      case 'P':
        out += std::string(1, d) + ":" + sh.drives.currentDir(d);
        break;
      case 'n':
      case 'N':
        out += d;
        break;
      case 'g':
      case 'G':
        out += '>';
        break;
      case 'l':
      case 'L':
        out += '<';
        break;
      case 'b':
      case 'B':
        out += '|';
        break;
      case 'q':
      case 'Q':
        out += '=';
        break;
      case '$':
        out += '$';
        break;
      case '_':
        out += "\n";
        break;
      case 'e':
      case 'E':
        out += '\x1b';
        break;
      case 'h':
      case 'H':
        out += "\b \b";
        break;
      case 'v':
      case 'V':
        out += "QUARLEX command processor version " QX_VERSION;
        break;
      case 't':
      case 'T':
        out += (t.tm_hour < 10 ? " " : "") + std::to_string(t.tm_hour) + ":" + twoDigits(t.tm_min) +
               ":" + twoDigits(t.tm_sec) + ".00";
        break;
      case 'd':
      case 'D':
        out += std::string(kDays[t.tm_wday]) + " " + twoDigits(t.tm_mon + 1) + "-" +
               twoDigits(t.tm_mday) + "-" + std::to_string(t.tm_year + 1900);
        break;
      default:
        break;  // any other pair prints nothing
    }
  }
  return out;
}

std::string currentPrompt(const ShellState& sh) {
  return expandPrompt(sh, getVar("PROMPT").value_or("$P$G"));
}

}  // namespace doscmd
