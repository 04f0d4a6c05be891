// Reading and writing the concordance's search list.
#include "kit/filtra/searchlist.h"

#include "kit/common/text.h"
#include "kit/common/tool.h"

namespace filtra {

std::string_view trimEntry(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// "<>" is too short to hold a word and stays plain text.
bool bracketed(std::string_view s) {
  return s.size() > 2 && s.front() == '<' && s.back() == '>';
}

bool parseEntryLine(std::string_view line, Entry& entry) {
  std::string_view s = trimEntry(line);
  if (s.empty() || s.front() == ';') return false;
  entry.word = false;
  if (s.front() == '\\') {
    s.remove_prefix(1);
  } else if (bracketed(s)) {
    entry.word = true;
    s = trimEntry(s.substr(1, s.size() - 2));
  }
  if (s.empty()) return false;
  entry.text.assign(s);
  return true;
}

std::string formatEntry(const Entry& e) {
  if (e.word) return "<" + e.text + ">";
  // A leading blank (or a byte order mark, on the first line) is kept only behind the quote:
  // unquoted, reading would drop it.
  bool quote = !e.text.empty() &&
               (e.text.front() == ';' || e.text.front() == '\\' || e.text.front() == ' ' ||
                e.text.front() == '\t' || e.text.starts_with("\xEF\xBB\xBF") || bracketed(e.text));
  return quote ? "\\" + e.text : e.text;
}

// The written form serves as the key because it covers both text and word flag: whole word "cat"
// gives "<cat>", literal "<cat>" gives "\<cat>", and both are kept. Repeats are dropped,
// first-seen order stays.
void EntrySet::add(const Entry& e) {
  if (seen_.insert(formatEntry(e)).second) entries_.push_back(e);
}

std::vector<Entry> readSearchList(int fd, const std::string& name) {
  // Read a line at a time, so that a file of no line ends (a device, a wrong file) is refused
  // at its first 64 KB instead of being held whole.
  kit::LineReader reader(fd);
  std::string text, line;
  std::string_view part;
  bool ends = false;
  while (reader.nextPart(part, ends)) {
    line.append(part);
    if (line.size() > kLongestEntry)
      throw kit::Failure(name, "line " + std::to_string(reader.lineNumber()) + ": longer than " +
                                   std::to_string(kLongestEntry / 1024) +
                                   " KB: not a search list entry");
    if (!ends) continue;
    text.append(line) += '\n';
    line.clear();
  }
  return parseSearchList(text, name);
}

std::vector<Entry> parseSearchList(std::string_view text, const std::string& name) {
  EntrySet set;
  kit::forEachFileLine(text, [&](std::string_view line) {
    Entry e;
    if (parseEntryLine(line, e)) set.add(e);
  });
  // A list of only blank or ";" lines ends here too.
  if (set.entries().empty()) throw kit::Failure(name, "the search list has no entries");
  return set.entries();
}

}  // namespace filtra
