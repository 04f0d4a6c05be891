// Queries: the alternatives parsed into word patterns and phrases, and phrases matched on the
// masks of a run of tokens.
#include "kit/korpix/query.h"

#include <unistd.h>

#include <algorithm>

#include "kit/common/text.h"
#include "kit/common/tool.h"
#include "kit/korpix/corpus.h"
#include "kit/korpix/korpix.h"

namespace korpix {

namespace {

// Turns a search spec into a Query and tests runs of tokens against it. parse hands each item to
// addAlternative, which files a lone word under singles and anything longer as a phrase, whose
// words get bit numbers from addSlotPattern. maskOf then sums up a word as one 64-bit mask, so
// matchAt and nearOk work on masks and sentence ends without seeing any text. Masks fit only the
// patterns present when they were made, so setNear, which may add one, has to come before the
// first maskOf.
constexpr size_t kGapMost = 3;  // words a `**` slot may stand for

// The words of a phrase as typed, split at blanks.
std::vector<std::string> phraseWords(std::string_view s) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < s.size()) {
    size_t b = s.find_first_not_of(" \t", at);
    if (b == std::string_view::npos) break;
    size_t e = s.find_first_of(" \t", b);
    if (e == std::string_view::npos) e = s.size();
    words.emplace_back(s.substr(b, e - b));
    at = e;
  }
  return words;
}

}  // namespace

// Gives a word that was typed before its old number, so "the * of the" takes two bits, not three.
uint32_t Query::addSlotPattern(std::string_view typed, const Options& o) {
  for (uint32_t i = 0; i < slotPatterns.size(); ++i)
    if (slotPatterns[i].typed() == asUtf8(typed)) return i;
  // Numbers 0 to 62 become mask bits. A 64th pattern would get bit 63, which is kAnyWord, and its
  // words would pass for one-word hits.
  if (slotPatterns.size() == kMostSlotPatterns)
    throw kit::Failure(std::string(typed), "too many words in the phrases (63 at most)", 2);
  slotPatterns.emplace_back(typed, o);
  return static_cast<uint32_t>(slotPatterns.size() - 1);
}

void Query::addAlternative(std::string_view raw, const Options& o, bool wordsOnly) {
  std::string typed = asUtf8(raw);
  std::vector<std::string> words = phraseWords(typed);
  // Blank items vanish here, so "a,,b" gives two alternatives. If nothing is left at all, parse
  // finds typed_ empty and calls noItems.
  if (words.empty()) return;
  if (wordsOnly && words.size() > 1) {
    while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.pop_back();
    throw kit::Failure(typed.substr(typed.find_first_not_of(" \t")), "not a single word", 2);
  }
  if (std::find(typed_.begin(), typed_.end(), typed) != typed_.end()) return;
  // A lone * or ** is left to the phrase branch, which refuses it for having no word.
  if (words.size() == 1 && words[0] != "*" && words[0] != "**") {
    WordPattern p(words[0], o);
    // Two plain patterns with the same word() would hit the same text, so the second is dropped.
    // This also keeps each key of plain_ to one number.
    for (const auto& s : singles)
      if (s.typed() == p.typed() || (s.plain() && p.plain() && s.word() == p.word())) return;
    auto n = static_cast<uint32_t>(singles.size());
    if (p.plain())
      plain_.emplace(p.word(), n);
    else
      patterned_.push_back(n);
    singles.push_back(std::move(p));
    typed_.push_back(words[0]);
    return;
  }
  Phrase ph;
  ph.typed = typed;
  bool anyWord = false;
  for (const auto& w : words) {
    Slot s;
    if (w == "*") {
      s.kind = Slot::Kind::One;
    } else if (w == "**") {
      s.kind = Slot::Kind::Gap;
    } else {
      s.pattern = addSlotPattern(w, o);
      anyWord = true;
    }
    ph.slots.push_back(s);
  }
  if (!anyWord) throw kit::Failure(typed, "a phrase needs at least one word", 2);
  // At the end of a phrase a gap would always stand for zero words, since matchFrom tries the
  // shortest gap first.
  if (ph.slots.front().kind == Slot::Kind::Gap || ph.slots.back().kind == Slot::Kind::Gap)
    throw kit::Failure(typed, "** stands between two words of a phrase", 2);
  phrases.push_back(std::move(ph));
  typed_.push_back(typed);
}

void forEachItem(const std::string& spec,
                 const std::function<void(std::string_view item, uint64_t line)>& f) {
  if (spec.empty() || spec[0] != '@') {
    size_t at = 0;
    // The <= lets an empty spec, or the end after a last comma, yield one empty item: "a," gives
    // "a" and "".
    while (at <= spec.size()) {
      size_t comma = spec.find(',', at);
      if (comma == std::string::npos) comma = spec.size();
      f(std::string_view(spec).substr(at, comma - at), 0);
      at = comma + 1;
    }
    return;
  }
  std::string name = spec.substr(1);
  int fd = kit::openInput(name);
  kit::LineReader r(fd);
  std::string_view line;
  while (r.next(line)) {
    if (r.lineNumber() == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Tested after the mark and the CR are gone, so a CR LF blank line counts as empty and a ';'
    // on a marked first line still opens a comment.
    if (line.empty() || line[0] == ';') continue;
    try {
      f(line, r.lineNumber());
    } catch (const kit::Failure& e) {
      throw kit::Failure(
          name, "line " + std::to_string(r.lineNumber()) + ": " + e.subject + ": " + e.what(), 2);
    }
  }
  ::close(fd);
}

void noItems(const std::string& spec) {
  if (!spec.empty() && spec[0] == '@')
    throw kit::Failure(spec.substr(1), "the list names no words");
  kit::usageError("no search word given");
}

Query Query::parse(const std::string& spec, const Options& o, bool wordsOnly) {
  Query q;
  forEachItem(spec, [&](std::string_view item, uint64_t) { q.addAlternative(item, o, wordsOnly); });
  if (q.typed_.empty()) noItems(spec);
  return q;
}

void Query::setNear(std::string_view typed, int distance, const Options& o) {
  std::string w = asUtf8(typed);
  if (w.empty() || w == "*" || w == "**" || phraseWords(w).size() != 1)
    throw kit::Failure(w, "/NEAR needs one word or word pattern", 2);
  // The near word shares the numbering of the phrase words, so one that is also in a phrase reuses
  // that bit.
  nearBit_ = uint64_t{1} << addSlotPattern(w, o);
  nearDistance_ = distance;
}

// The word must be in compared form, as plain_ is an exact lookup. All slot bits are gathered
// first, since a phrase may need any of them; kAnyWord can stop at the first match. For "house,in
// * house", the word house gets bit 1 and bit 63.
uint64_t Query::maskOf(std::string_view word) const {
  uint64_t m = 0;
  for (size_t i = 0; i < slotPatterns.size(); ++i)
    if (slotPatterns[i].matches(word)) m |= uint64_t{1} << i;
  if (plain_.count(std::string(word))) return m | kAnyWord;
  for (uint32_t i : patterned_)
    if (singles[i].matches(word)) return m | kAnyWord;
  return m;
}

void Query::singlesMatching(std::string_view word, std::vector<uint32_t>& out) const {
  out.clear();
  for (uint32_t i = 0; i < singles.size(); ++i)
    if (singles[i].matches(word)) out.push_back(i);
}

// Counts each gap at its widest: "in ** of" gives 1 + 3 + 1 = 5. QueryScan sizes its look-ahead by
// this, so a value too small would lose long hits.
size_t Query::longest() const {
  size_t most = singles.empty() ? 0 : 1;
  for (const Phrase& p : phrases) {
    size_t n = 0;
    for (const Slot& s : p.slots) n += s.kind == Slot::Kind::Gap ? kGapMost : 1;
    most = std::max(most, n);
  }
  return most;
}

// Matches the slots from `slot` on against the tokens from `at` on, by recursion. `at` is also the
// number of words used so far, so it becomes the length once the slots run out.
bool Query::matchFrom(const Phrase& p, size_t slot, const uint64_t* masks, const uint8_t* ends,
                      size_t avail, size_t at, size_t& words) const {
  if (slot == p.slots.size()) {
    words = at;
    return true;
  }
  const Slot& s = p.slots[slot];
  // A word after the first must not follow a sentence end.
  auto joins = [&](size_t i) { return i == 0 || !ends[i - 1]; };
  if (s.kind == Slot::Kind::Gap) {
    // Tries the fewest words first. For "in ** of" on "in front of", n = 0 fails because front is
    // not of, and n = 1 gives a hit of 3 words. Once a word cannot join the gap, no wider gap can
    // work either.
    for (size_t n = 0; n <= kGapMost; ++n) {
      bool ok = true;
      for (size_t i = at; i < at + n; ++i) ok = ok && i < avail && joins(i);
      if (ok && matchFrom(p, slot + 1, masks, ends, avail, at + n, words)) return true;
      if (!ok) break;
    }
    return false;
  }
  if (at >= avail || !joins(at)) return false;
  if (s.kind == Slot::Kind::Word && !(masks[at] & (uint64_t{1} << s.pattern))) return false;
  return matchFrom(p, slot + 1, masks, ends, avail, at + 1, words);
}

// A one-word match wins with length 1 before any phrase is tried. Phrases go in the order they
// were added, and the first that fits sets the length.
size_t Query::matchAt(const uint64_t* masks, const uint8_t* ends, size_t avail) const {
  if (avail == 0) return 0;
  if (masks[0] & kAnyWord) return 1;
  for (const Phrase& p : phrases) {
    size_t words = 0;
    if (matchFrom(p, 0, masks, ends, avail, 0, words)) return words;
  }
  return 0;
}

bool Query::nearOk(const uint64_t* masks, const uint8_t* ends, size_t size, size_t first,
                   size_t last) const {
  if (!nearBit_) return true;
  const auto n = static_cast<size_t>(nearDistance_);
  // The flag of token first - d tells whether a sentence ends between it and the hit, so it is
  // checked before the mask. Going forward, that flag belongs to the token before the one tested.
  // With distance 2 and a hit at token 5, tokens 4, 3, 6 and 7 are tried.
  for (size_t d = 1; d <= n && first >= d && !ends[first - d]; ++d)
    if (masks[first - d] & nearBit_) return true;
  for (size_t d = 1; d <= n && last + d < size && !ends[last + d - 1]; ++d)
    if (masks[last + d] & nearBit_) return true;
  return false;
}

}  // namespace korpix
