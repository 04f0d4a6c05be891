// Lemma lists and stop lists: /LEMMA:list makes every form of a headword count as the headword
// in every list, and a search for the headword find every form; /STOP:list leaves the listed
// words out of the vocabulary, the clusters, the collocates and the keywords (the text itself,
// its windows and positions, stay as they are).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace korpix {

struct Options;

class Lemmas {
 public:
  // Reads a lemma list, one headword a line followed by its forms ("be -> am, are, is" or
  // "be<TAB>am,are,is"; ';' comment lines and empty lines left out), read as a text is read;
  // folded under fold. A malformed line: kit::Failure naming the list and the line, status 2.
  static std::shared_ptr<const Lemmas> read(const std::string& name, bool fold);
  // The headword of a form, or null for a word the list does not name.
  const std::string* headOf(std::string_view w) const;
  // Whether a word is a headword of the list.
  bool isHead(std::string_view w) const { return heads_.count(std::string(w)) != 0; }

 private:
  std::unordered_map<std::string, std::string> head_;
  std::unordered_set<std::string> heads_;
};

using StopWords = std::unordered_set<std::string>;
// Reads a stop list: one word a line (';' comment lines and empty lines left out), each kept as
// o compares words (folded, and as its headword). A line that is not one word: kit::Failure
// naming the list and the line, status 2.
std::shared_ptr<const StopWords> readStopList(const std::string& name, const Options& o);
// Whether a word, as the lists compare it, is on the stop list.
bool isStop(const Options& o, std::string_view comparedWord);

}  // namespace korpix
