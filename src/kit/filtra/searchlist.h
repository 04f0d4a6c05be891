// The search list of the concordance: one entry a line, "<word>" for a whole word, any other
// line an embedded string; ";" starts a comment line and "\" quotes a line that would read
// otherwise. Made by the list tables, read by the concordance, editable by hand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace filtra {

struct Entry {
  std::string text;
  bool word = false;  // whole word only; else an embedded string that matches inside words
  bool operator==(const Entry&) const = default;
};

// The line without the blanks around it (a CR before its line end too).
std::string_view trimEntry(std::string_view line);
// Whether the line is a "<word>" entry's form.
bool bracketed(std::string_view line);

// Reads one line; false for a blank or comment line. Blanks around the entry are dropped.
bool parseEntryLine(std::string_view line, Entry& entry);

// The line that reads back as the entry, without its line end.
std::string formatEntry(const Entry& entry);

// Collects distinct entries in the order first seen, as many as there are.
class EntrySet {
 public:
  // Adds an entry unless it is there already.
  void add(const Entry& e);
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::unordered_set<std::string> seen_;  // each entry's line form
};

// Reads a whole search list; throws kit::Failure(name, ...) when the list holds no entry.
std::vector<Entry> parseSearchList(std::string_view text, const std::string& name);

// The longest line a search list may hold, as the concordance takes a line for an entry.
inline constexpr size_t kLongestEntry = 64 << 10;
// Reads a search list from fd a line at a time: a line longer than kLongestEntry is refused
// (Failure naming the line), so memory stays bounded whatever the file holds.
std::vector<Entry> readSearchList(int fd, const std::string& name);

}  // namespace filtra
