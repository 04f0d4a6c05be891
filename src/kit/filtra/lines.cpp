// FILTRA's line rules over converted text, with the partial last line carried between chunks.
#include "kit/filtra/lines.h"

#include "kit/common/chunks.h"
#include "kit/common/text.h"
#include "kit/common/tool.h"

namespace filtra {
namespace {

bool asciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool isDotCommand(std::string_view line) {
  if (line.size() < 2 || line[0] != '.') return false;
  if (line[1] == '.') return line.size() == 2 || line[2] != '.';  // "..." is an ellipsis
  return line.size() >= 3 && asciiLetter(line[1]) && asciiLetter(line[2]);
}

LineStage::LineStage(const Table* table, bool dropDotLines, kit::Sink sink)
    : dots_(dropDotLines),
      words_(table && table->words),
      list_(table ? table->list : ListKind::None),
      wrap_(table ? table->wrapColumn : 0),
      sink_(std::move(sink)) {}

// The part of a line that is held before the part that can be written is worked through.
constexpr size_t kHeld = 64 << 10;

void LineStage::feed(std::string_view text, bool final) {
  if (!carry_.empty() || midLine_) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      carry_.append(text);
      if (!final) {
        if (carry_.size() >= kHeld) partial();
        if (!out_.empty()) sink_(out_), out_.clear();
        return;
      }
      line(carry_, false);
      text = {};
    } else {
      carry_.append(text.substr(0, nl));
      line(carry_, true);
      text.remove_prefix(nl + 1);
    }
    carry_.clear();
  }
  while (!text.empty()) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      if (final) {
        line(text, false);
      } else {
        carry_.assign(text);
        if (carry_.size() >= kHeld) partial();
      }
      break;
    }
    line(text.substr(0, nl), true);
    text.remove_prefix(nl + 1);
  }
  if (!out_.empty()) sink_(out_), out_.clear();
  if (final && list_ != ListKind::None)
    for (const Entry& e : set_.entries()) sink_(formatEntry(e) + "\n");
}

void LineStage::line(std::string_view text, bool hasEnd) {
  bool started = midLine_;
  midLine_ = false;
  if (!started) ++lineNo_;
  if (dropLine_) return void(dropLine_ = false);
  std::string_view body = text;
  if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
  if (!started && dots_ && isDotCommand(body)) return;
  if (!words_) {
    if (list_ != ListKind::None) return listLine(body);
    return wrapped(text, hasEnd);
  }
  words(body);
}

void LineStage::words(std::string_view text) {
  kit::forEachWord(text, [&](std::string_view w, size_t) {
    if (list_ != ListKind::None) return listLine(w);
    wrapped(w, true);
  });
}

// Works through the start of the line held in carry_, keeping what the rest may change.
void LineStage::partial() {
  if (list_ != ListKind::None && !words_)  // an entry is the whole line: it must fit
    throw kit::Failure(
        "line " + std::to_string(lineNo_ + 1) + " of the text",
        "a line longer than " + std::to_string(kHeld) + " bytes cannot be a search list entry");
  if (!midLine_) {
    if (dots_ && isDotCommand(carry_)) dropLine_ = true;
    midLine_ = true;
    ++lineNo_;
  }
  if (dropLine_) return carry_.clear();
  if (words_) {
    // No word goes past a blank; a run without one is cut between characters where the kit's
    // reader cuts it, kLongestRun from where it starts (the start of what is held).
    size_t cut = carry_.find_last_of(" \t\r\f");
    cut = cut == std::string::npos ? 0 : cut + 1;
    if (cut == 0 && carry_.size() > kit::kLongestRun)
      cut = kit::cutBetweenCharacters(carry_.data(), kit::kLongestRun);
    words(std::string_view(carry_).substr(0, cut));
    carry_.erase(0, cut);
  } else if (wrap_) {
    wrapPartial();
  } else {
    out_.append(carry_);
    carry_.clear();
  }
}

// Writes the finished pieces of a long line; the last piece stays, since more text may join it.
void LineStage::wrapPartial() {
  std::string_view rest = carry_;
  while (!rest.empty()) {
    if (longWord_) {  // a piece without a blank in its width runs to the next blank
      size_t blank = rest.find(' ');
      if (blank == std::string_view::npos) {
        out_.append(rest);
        rest = {};
        break;
      }
      out_.append(rest.substr(0, blank));
      out_ += '\n';
      rest.remove_prefix(blank + 1);
      longWord_ = false;
      continue;
    }
    size_t lastBlank;
    size_t over = wrapOverflow(rest, wrap_ - 1, lastBlank);
    if (over == std::string_view::npos) break;
    if (lastBlank == std::string_view::npos) {
      longWord_ = true;
      continue;
    }
    out_.append(rest.substr(0, lastBlank));
    out_ += '\n';
    rest.remove_prefix(lastBlank + 1);
  }
  carry_.erase(0, carry_.size() - rest.size());
}

void LineStage::listLine(std::string_view text) {
  // Each line is taken as the text it holds (a "<word>" line a whole word); formatEntry writes
  // it so that the search list reads it back the same, even when it starts with ";" or "\".
  std::string_view s = trimEntry(text);
  if (s.empty()) return;
  Entry e;
  if (bracketed(s) && !trimEntry(s.substr(1, s.size() - 2)).empty())
    e.word = true, s = trimEntry(s.substr(1, s.size() - 2));
  e.text.assign(s);
  if (list_ == ListKind::Words) e.word = true;
  set_.add(e);
}

void LineStage::wrapped(std::string_view text, bool hasEnd) {
  if (longWord_) {  // the end of a piece begun by an earlier part of the line
    longWord_ = false;
    size_t blank = text.find(' ');
    out_.append(text.substr(0, blank));
    if (blank == std::string_view::npos) {
      if (hasEnd) out_ += '\n';
      return;
    }
    out_ += '\n';
    text.remove_prefix(blank + 1);
  }
  if (!wrap_) {
    out_.append(text);
    if (hasEnd) out_ += '\n';
    return;
  }
  bool first = true;
  wrapLine(text, wrap_, [&](std::string_view piece) {
    if (!first) out_ += '\n';
    out_.append(piece);
    first = false;
  });
  if (hasEnd) out_ += '\n';
}

}  // namespace filtra
