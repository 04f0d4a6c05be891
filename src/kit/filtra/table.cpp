// Reading FILTRA's table files: tokens, literals, directives, and where tables are found.
#include "kit/filtra/table.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dosfs/install_paths.h"
#include "kit/common/text.h"
#include "kit/common/tool.h"

namespace filtra {
namespace {

// The -1 for anything that is not a hex digit is what ends the digit loop in readHex.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads up to maxDigits hex digits at s[i]; returns the value or -1 when there is none.
long readHex(std::string_view s, size_t& i, size_t maxDigits) {
  long v = 0;
  size_t n = 0;
  while (i < s.size() && n < maxDigits && hexValue(s[i]) >= 0) v = v * 16 + hexValue(s[i++]), ++n;
  // Stopping at maxDigits is no error: i rests on the first character not taken, and callers
  // compare it with where the literal should end. With at most six digits the value fits a long
  // and cannot be mistaken for -1.
  return n ? v : -1;
}

// Surrogates are refused because they have no UTF-8 form. The -1 of a failed readHex is refused
// here too.
bool validCodePoint(long cp) {
  return cp >= 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// On entry i is at the character after the backslash, which the caller has checked exists; on
// success i is just past the escape. Text is appended to out, never cleared here.
bool parseEscape(std::string_view s, size_t& i, std::string& out, std::string& why) {
  char c = s[i++];
  switch (c) {
    case 'n':
      out += '\n';
      return true;
    case 'r':
      out += '\r';
      return true;
    case 't':
      out += '\t';
      return true;
    case 'f':
      out += '\f';
      return true;
    case '\\':
      out += '\\';
      return true;
    case '"':
      out += '"';
      return true;
    case 'x': {
      long v = readHex(s, i, 2);
      if (v < 0) return why = "\\x needs two hex digits", false;
      out += static_cast<char>(v);
      return true;
    }
    case 'u': {
      if (i >= s.size() || s[i] != '{') return why = "\\u needs {hex digits}", false;
      ++i;
      long v = readHex(s, i, 6);
      // The bounds test must precede s[i]. A seventh hex digit is left unread, stands where the
      // brace should be and so fails.
      if (v < 0 || i >= s.size() || s[i] != '}' || !validCodePoint(v))
        return why = "\\u{...} is not a character", false;
      ++i;
      kit::appendUtf8(out, static_cast<char32_t>(v));
      return true;
    }
    default:
      return why = std::string("unknown escape \\") + c, false;
  }
}

bool parseQuoted(std::string_view tok, std::string& out, std::string& why) {
  // The size test keeps a lone quote from serving as both the opening and the closing one.
  if (tok.size() < 2 || tok.back() != '"') return why = "unterminated string", false;
  std::string_view s = tok.substr(1, tok.size() - 2);
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '\\') {
      out += s[i++];
      continue;
    }
    // Catches a closing quote that is itself escaped: the text inside then ends in a backslash
    // with nothing after it.
    if (++i >= s.size()) return why = "unterminated string", false;
    if (!parseEscape(s, i, out, why)) return false;
  }
  return true;
}

// Splits a directive line into tokens; quoted strings stay one token; ";" outside quotes ends it.
bool tokenize(std::string_view line, std::vector<std::string_view>& toks, std::string& why) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    if (line[i] == ';' || line[i] == '#') break;
    size_t start = i;
    if (line[i] == '"') {
      // Stepping over the character after a backslash keeps \" from closing the string. A
      // backslash at the end of the line pushes i beyond the size, hence the >= in the test that
      // follows.
      for (++i; i < line.size() && line[i] != '"'; ++i)
        if (line[i] == '\\') ++i;
      if (i >= line.size()) return why = "unterminated string", false;
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    }
    // The tokens are views into the line, valid only as long as it is. Quoted ones keep their
    // quotes, by which parseLiteral recognises them.
    toks.push_back(line.substr(start, i - start));
  }
  return true;
}

// Only the xHH form counts as a byte here; a quoted string or U+ form is refused even if it would
// decode to one byte.
bool parseByte(std::string_view tok, unsigned char& b) {
  std::string v, why;
  if (tok.empty() || (tok[0] != 'x' && tok[0] != 'X') || !parseLiteral(tok, v, why)) return false;
  if (v.size() != 1) return false;
  b = static_cast<unsigned char>(v[0]);
  return true;
}

// Both ends are inclusive: x80-x8F covers sixteen values, a single x80 becomes a range of one, and
// a range running backwards is refused.
bool parseByteRange(std::string_view tok, CodeRule& rule) {
  size_t dash = tok.find('-');
  if (dash == std::string_view::npos) {
    if (!parseByte(tok, rule.first)) return false;
    rule.last = rule.first;
    return true;
  }
  return parseByte(tok.substr(0, dash), rule.first) && parseByte(tok.substr(dash + 1), rule.last) &&
         rule.first <= rule.last;
}

bool parseNumber(std::string_view tok, unsigned long& v, unsigned long max) {
  // Nine digits at most reach 999999999, which fits even a 32-bit unsigned long, so the sum below
  // cannot overflow.
  if (tok.empty() || tok.size() > 9) return false;
  v = 0;
  for (char c : tok) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v >= 1 && v <= max;
}

// Turns one tokenized line at a time into a change of the table it refers to. Each rule method
// checks its arguments before storing anything and reports a problem as text, which parseTable
// turns into an exception with the line number.
class Parser {
 public:
  Parser(Table& t) : t_(t) {}
  // Applies one directive; returns an empty string or what is wrong with it.
  std::string apply(const std::vector<std::string_view>& toks);

 private:
  std::string literal(std::string_view tok, std::string& out) {
    std::string why;
    // parseLiteral can fail without giving a reason, and an empty string here would mean success,
    // so a message naming the token is made up instead.
    if (!parseLiteral(tok, out, why)) return why.empty() ? "bad text " + std::string(tok) : why;
    return "";
  }
  std::string caseRule(const std::vector<std::string_view>& a);
  std::string mapRule(const std::vector<std::string_view>& a, bool drop);
  std::string wordFinalRule(const std::vector<std::string_view>& a);
  std::string headerRule(const std::vector<std::string_view>& a);
  std::string codeRule(const std::vector<std::string_view>& a);
  std::string lineRule(const std::vector<std::string_view>& a);
  Table& t_;
};

std::string Parser::caseRule(const std::vector<std::string_view>& a) {
  if (a.size() != 2 || (a[1] != "upper" && a[1] != "lower")) return "case needs upper or lower";
  if (t_.caseMode != CaseMode::None) return "case given twice";
  t_.caseMode = a[1] == "upper" ? CaseMode::Upper : CaseMode::Lower;
  return "";
}

std::string Parser::mapRule(const std::vector<std::string_view>& a, bool drop) {
  if (a.size() != (drop ? 2u : 3u))
    return drop ? "drop needs one text" : "map needs two texts: from and to";
  // A drop is stored as a map whose replacement stays empty, so the two share one list and keep
  // their order in the file.
  MapRule r;
  if (auto e = literal(a[1], r.from); !e.empty()) return e;
  if (r.from.empty()) return "the text to replace is empty";
  if (!drop)
    if (auto e = literal(a[2], r.to); !e.empty()) return e;
  t_.maps.push_back(std::move(r));
  return "";
}

std::string Parser::wordFinalRule(const std::vector<std::string_view>& a) {
  if (a.size() != 3) return "word-final needs two texts: from and to";
  MapRule r;
  if (auto e = literal(a[1], r.from); !e.empty()) return e;
  if (auto e = literal(a[2], r.to); !e.empty()) return e;
  const char* p = r.from.data();
  // decodeChar moves p past one character, and p must then be exactly at the end: a two-byte UTF-8
  // letter passes, "ab" leaves p after the a and fails. The empty test comes first so that there
  // is something to decode.
  if (r.from.empty() ||
      (kit::decodeChar(p, r.from.data() + r.from.size()), p) != r.from.data() + r.from.size())
    return "word-final replaces one character";
  t_.wordFinal.push_back(std::move(r));
  return "";
}

std::string Parser::headerRule(const std::vector<std::string_view>& a) {
  if (a.size() != 3 || a[2] != "offset32") return "header needs a text and offset32";
  std::string magic;
  if (auto e = literal(a[1], magic); !e.empty()) return e;
  if (magic.empty()) return "the header text is empty";
  t_.headerMagic = magic;
  return "";
}

std::string Parser::codeRule(const std::vector<std::string_view>& a) {
  if (a.size() < 3 || a.size() > 4) return "code needs a byte or range, a length or counted";
  CodeRule r;
  if (!parseByteRange(a[1], r)) return "bad byte or range " + std::string(a[1]);
  // A counted rule leaves length at 0. Without a fourth token the replacement stays empty.
  unsigned long len = 0;
  if (a[2] == "counted")
    r.counted = true;
  else if (parseNumber(a[2], len, 65535))
    r.length = static_cast<uint32_t>(len);
  else
    return "bad code length " + std::string(a[2]);
  if (a.size() == 4)
    if (auto e = literal(a[3], r.to); !e.empty()) return e;
  t_.codes.push_back(r);
  return "";
}

std::string Parser::lineRule(const std::vector<std::string_view>& a) {
  if (a[0] == "words") {
    if (a.size() != 1) return "words takes nothing";
    t_.words = true;
  } else if (a[0] == "list") {
    if (a.size() != 2 || (a[1] != "strings" && a[1] != "words"))
      return "list needs strings or words";
    t_.list = a[1] == "strings" ? ListKind::Strings : ListKind::Words;
  } else {
    unsigned long col = 0;
    // parseNumber has to run before col is compared, since it sets it; it enforces the upper limit
    // and col < 2 raises its lower limit of 1.
    if (a.size() != 2 || !parseNumber(a[1], col, 10000) || col < 2)
      return "wrap needs a column from 2 to 10000";
    t_.wrapColumn = static_cast<unsigned>(col);
  }
  return "";
}

// Needs at least one token, which parseTable ensures. Directive names are matched exactly, in
// lower case.
std::string Parser::apply(const std::vector<std::string_view>& a) {
  const std::string_view d = a[0];
  if (d == "case") return caseRule(a);
  if (d == "map" || d == "drop") return mapRule(a, d == "drop");
  if (d == "word-final") return wordFinalRule(a);
  if (d == "header") return headerRule(a);
  if (d == "code") return codeRule(a);
  if (d == "words" || d == "list" || d == "wrap") return lineRule(a);
  return "unknown directive " + std::string(d);
}

}  // namespace

bool parseLiteral(std::string_view tok, std::string& out, std::string& why) {
  out.clear();
  if (!tok.empty() && tok[0] == '"') return parseQuoted(tok, out, why);
  size_t i = 2;
  // Exactly three characters, and both after the x must be hex digits: x4G stops readHex at index
  // 2, short of the end, and is refused.
  if (tok.size() == 3 && (tok[0] == 'x' || tok[0] == 'X')) {
    i = 1;
    long v = readHex(tok, i, 2);
    if (v < 0 || i != tok.size()) return false;
    out += static_cast<char>(v);
    return true;
  }
  if (tok.size() > 2 && (tok[0] == 'U' || tok[0] == 'u') && tok[1] == '+') {
    long v = readHex(tok, i, 6);
    if (v < 0 || i != tok.size() || !validCodePoint(v)) return false;
    kit::appendUtf8(out, static_cast<char32_t>(v));
    return true;
  }
  return false;
}

Table parseTable(std::string_view text, const std::string& name) {
  Table t;
  t.name = name;
  Parser parser(t);
  size_t lineNo = 0;
  kit::forEachFileLine(text, [&](std::string_view line) {
    // Blank and comment lines are counted as well, so the number in a message matches the file. A
    // line that fails to tokenize is not applied, and the first error ends the parse.
    ++lineNo;
    std::vector<std::string_view> toks;
    std::string why;
    if (tokenize(line, toks, why) && !toks.empty()) why = parser.apply(toks);
    if (!why.empty()) throw kit::Failure(name, "line " + std::to_string(lineNo) + ": " + why);
  });
  return t;
}

// Takes over the descriptor: it is closed at the end of the file and after a read error, so
// callers must not close it again.
std::string readAll(int fd, const std::string& name) {
  std::string s;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may change errno.
      int e = errno;
      ::close(fd);
      throw kit::Failure(name, std::strerror(e));
    }
    if (n == 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return s;
}

namespace {

// The installed copy of a table, its name matched without regard to case.
int openShared(const std::string& bare) {
  std::string dir = dosfs::shareDir();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return -1;
  std::string found;
  while (dirent* e = ::readdir(d)) {
    // The first match in directory order is kept unless an exactly spelled one turns up, which
    // later variants cannot displace.
    if (::strcasecmp(e->d_name, bare.c_str()) == 0 && (found.empty() || bare == e->d_name))
      found = e->d_name;
  }
  ::closedir(d);
  return found.empty() ? -1 : ::open((dir + "/" + found).c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

Table loadTable(const std::string& dosName) {
  int fd = -1;
  try {
    fd = kit::openInput(dosName);
  } catch (const kit::Failure&) {
    // A name with a drive, or a path in either slash style, says where to look, so the shared
    // directory is tried for plain names only.
    bool bare = dosName.find_first_of(":\\/") == std::string::npos;
    // Rethrows the failure of the first attempt, so the message concerns the name as the user gave
    // it.
    if (!bare || (fd = openShared(dosName)) < 0) throw;
  }
  return parseTable(readAll(fd, dosName), dosName);
}

}  // namespace filtra
