// NUMBRA's counting in one pass per chunk: a byte table for ASCII, decoding for the rest; a
// sentence ends at . ! or ? (closing quotes and brackets may follow) before a blank or the end
// of the text, unless the word before a full stop is a common abbreviation.
#include <utf8proc.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include "kit/common/text.h"
#include "kit/numbra/numbra.h"

namespace numbra {
namespace {

enum Kind : uint8_t { kOther, kWord, kJoin, kHigh, kBlank, kEnd, kClose, kNewline };

constexpr auto makeKinds() {
  struct T {
    uint8_t of[256];
  } t{};
  for (int b = 0; b < 256; ++b) {
    uint8_t k = kit::detail::kByteClass.of[b];
    if (b == ' ' || b == '\t' || b == '\r' || b == '\f' || b == '\v') k = kBlank;
    if (b == '\n') k = kNewline;
    if (b == '.' || b == '!' || b == '?') k = kEnd;
    if (b == '"' || b == ')' || b == ']' || b == '}') k = kClose;
    t.of[b] = k;
  }
  return t;
}
constexpr auto kKinds = makeKinds();

// Words whose full stop does not end a sentence; compared with their case. "etc." is left out
// on purpose: it ends sentences as often as not.
constexpr std::string_view kAbbreviations[] = {
    "Mr", "Mrs", "Ms", "Dr", "Prof", "St",  "Mt",  "Jr",     "Sr", "Rev", "Capt", "Col",
    "Lt", "Sgt", "vs", "cf", "e.g",  "i.e", "viz", "approx", "No", "Vol", "pp",   "Fig"};

bool isAbbreviation(const char* begin, const char* dot) {
  const char* p = dot;
  while (p > begin && kKinds.of[static_cast<uint8_t>(p[-1])] != kBlank &&
         kKinds.of[static_cast<uint8_t>(p[-1])] != kNewline && dot - p < 16)
    --p;
  while (p < dot && (*p == '(' || *p == '[' || *p == '"' || *p == '\'')) ++p;
  std::string_view word(p, static_cast<size_t>(dot - p));
  for (std::string_view a : kAbbreviations)
    if (word == a) return true;
  return false;
}

// The state of one chunk's pass.
struct Pass {
  Counts c;
  bool inWord = false, joined = false;
  bool pending = false;     // a closing mark was seen and may end a sentence
  uint64_t sinceEnd = 0;    // words since the last sentence end
  bool leadingEnd = false;  // a sentence end came before the chunk's first word

  void endSentence() {
    if (pending && c.words == 0) leadingEnd = true;
    if (pending && sinceEnd > 0) ++c.sentences, sinceEnd = 0;
    pending = false;
  }
  void wordChar(bool letter) {
    if (!inWord) ++c.words, ++sinceEnd, inWord = true;
    joined = false;
    c.letters += letter;
  }
  void notWord() { inWord = false; }

  void high(const char*& p, const char* end) {
    char32_t cp = kit::decodeChar(p, end);
    ++c.chars;
    if (cp == 0x2019 && inWord && !joined) {
      joined = true;
    } else if (kit::isWordChar(cp)) {
      auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
      wordChar(cat != UTF8PROC_CATEGORY_MN && cat != UTF8PROC_CATEGORY_MC &&
               cat != UTF8PROC_CATEGORY_ME);
    } else {
      notWord();
      if (cp == 0x201D || cp == 0x2019 || cp == 0xBB) return;  // closing quotes keep pending
      if (cp == 0xA0 || cp == 0x2028 || cp == 0x2029) endSentence();
      pending = false;
    }
  }

  void run(std::string_view text, bool openEnd) {
    const char* begin = text.data();
    const char* p = begin;
    const char* end = p + text.size();
    while (p < end) {
      uint8_t k = kKinds.of[static_cast<uint8_t>(*p)];
      if (k == kWord) {  // a run of ASCII letters and digits at once: the common case
        const char* q = p + 1;
        while (q < end && kKinds.of[static_cast<uint8_t>(*q)] == kWord) ++q;
        wordChar(false);
        c.letters += static_cast<uint64_t>(q - p), c.chars += static_cast<uint64_t>(q - p);
        pending = false, p = q;
        continue;
      }
      if (k == kHigh) {
        high(p, end);
        continue;
      }
      ++p;
      if (k != kNewline && *(p - 1) != '\r') ++c.chars;
      switch (k) {
        case kJoin:  // inside a word a joiner, after a closing mark a closing quote
          if (inWord && !joined)
            joined = true, pending = false;
          else
            notWord();
          break;
        case kEnd:
          notWord();
          pending = !(*(p - 1) == '.' && isAbbreviation(begin, p - 1));
          break;
        case kClose:
          notWord();
          break;
        case kNewline:
          ++c.lines;
          notWord();
          endSentence();
          break;
        case kBlank:
          // A carriage return not followed by a line feed ends a line, as in old Mac text.
          if (*(p - 1) == '\r' && (p == end || *p != '\n')) ++c.lines;
          notWord();
          endSentence();
          break;
        default:
          notWord();
          pending = false;
      }
    }
    if (!text.empty() && text.back() != '\n' && text.back() != '\r' && !openEnd)
      ++c.lines;    // a cut line goes on
    endSentence();  // a chunk ends at a line end or at the end of a file
  }
};

struct ChunkResult {
  Counts c;
  bool crEnd = false, lfStart = false;  // a CR LF split between two chunks is one line end
  uint64_t sinceEnd = 0;                // words after the chunk's last sentence end
  bool leadingEnd = false;              // it closes the sentence an earlier chunk left open
};

}  // namespace

Counts countText(kit::ChunkSource& text, unsigned workers) {
  std::vector<ChunkResult> results;
  std::mutex mu;
  kit::forEachChunk(text, workers, [&](const kit::Chunk& ch, unsigned) {
    Pass pass;
    pass.run(ch.text, ch.openEnd);
    std::lock_guard<std::mutex> lock(mu);
    if (results.size() <= ch.index) results.resize(ch.index + 1);
    bool crEnd = !ch.text.empty() && ch.text.back() == '\r';
    bool lfStart = !ch.text.empty() && ch.text.front() == '\n';
    results[ch.index] = ChunkResult{pass.c, crEnd, lfStart, pass.sinceEnd, pass.leadingEnd};
  });
  Counts all;
  uint64_t open = 0;  // words not yet closed by a sentence end
  bool crBefore = false;
  for (const auto& r : results) {
    if (crBefore && r.lfStart) --all.lines;
    crBefore = r.crEnd;
    all.chars += r.c.chars, all.words += r.c.words, all.letters += r.c.letters;
    all.lines += r.c.lines, all.sentences += r.c.sentences;
    if (open > 0 && r.leadingEnd) ++all.sentences, open = 0;
    open = r.c.sentences ? r.sinceEnd : open + r.sinceEnd;
  }
  if (open > 0) ++all.sentences;
  return all;
}

}  // namespace numbra
