// FILTRA's line rules, applied to converted text: WordStar dot-command lines dropped, one word a
// line, search lists made from lines, long lines wrapped at a blank.
#pragma once

#include <string>
#include <string_view>

#include "kit/common/tool.h"
#include "kit/filtra/searchlist.h"
#include "kit/filtra/table.h"

namespace filtra {

// A WordStar dot-command line (".pa", ".he Chapter", ".." comments).
bool isDotCommand(std::string_view line);

// Breaks a line into pieces of at most width-1 screen columns at blanks (the blank where a line is
// broken is dropped); a word longer than that stays whole. Calls piece(text) for each.
template <class F>
void wrapLine(std::string_view line, unsigned width, F&& piece);

class LineStage {
 public:
  // table may be null; dropDotLines is /W.
  LineStage(const Table* table, bool dropDotLines, kit::Sink sink);
  bool active() const { return dots_ || words_ || list_ != ListKind::None || wrap_ != 0; }
  // Takes converted text; the result goes to the sink (a list only at the end).
  void feed(std::string_view text, bool final);

 private:
  void line(std::string_view text, bool hasEnd);
  void partial();
  void wrapPartial();
  void words(std::string_view text);
  void listLine(std::string_view text);
  void wrapped(std::string_view text, bool hasEnd);

  bool dots_, words_;
  ListKind list_;
  unsigned wrap_;
  std::string carry_, out_;
  uint64_t lineNo_ = 0;
  // A line too long to hold is worked through in parts: the first is done, the line is a
  // dot command being dropped, or (wrap) the piece being written has no blank yet.
  bool midLine_ = false, dropLine_ = false, longWord_ = false;
  EntrySet set_;
  kit::Sink sink_;
};

}  // namespace filtra

#include "kit/filtra/lines_inl.h"
