// FILTRA's line rules over converted text, with the partial last line carried between chunks.
#include "kit/filtra/lines.h"

#include "kit/common/text.h"
#include "kit/common/tool.h"

namespace filtra {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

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

void LineStage::feed(std::string_view text, bool final) {
  if (!carry_.empty()) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      carry_.append(text);
      if (!final) return;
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
      if (final)
        line(text, false);
      else
        carry_.assign(text);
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
  ++lineNo_;
  std::string_view body = text;
  if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
  if (dots_ && isDotCommand(body)) return;
  if (!words_) {
    if (list_ != ListKind::None) return listLine(body);
    return wrapped(text, hasEnd);
  }
  kit::forEachWord(body, [&](std::string_view w, size_t) {
    if (list_ != ListKind::None) return listLine(w);
    wrapped(w, true);
  });
}

void LineStage::listLine(std::string_view text) {
  // Each line is taken as the text it holds (a "<word>" line a whole word); formatEntry writes
  // it so that the search list reads it back the same, even when it starts with ";" or "\".
  std::string_view s = trim(text);
  if (s.empty()) return;
  Entry e;
  if (s.size() > 2 && s.front() == '<' && s.back() == '>' &&
      !trim(s.substr(1, s.size() - 2)).empty())
    e.word = true, s = trim(s.substr(1, s.size() - 2));
  e.text.assign(s);
  if (list_ == ListKind::Words) e.word = true;
  if (!set_.add(e))
    throw kit::Failure("line " + std::to_string(lineNo_) + " of the text",
                       "a search list holds at most " + std::to_string(kMaxEntries) + " entries");
}

void LineStage::wrapped(std::string_view text, bool hasEnd) {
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
