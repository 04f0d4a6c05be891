// The editor keeps the line as characters, redraws it from the prompt on each change, and reads
// the terminal unbuffered without echo for the length of one line (signals stay on, so Ctrl-C
// still interrupts).
#include "doscmd/line_editor.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "doscmd/io.h"
#include "doscmd/messages.h"
#include "dosfs/dosfs.h"

namespace doscmd {
namespace {

void put(int out, const std::string& s) {
  Output o(out);
  o.write(s);
}

// The bytes of a UTF-8 character from its first byte; 1 for a byte that starts none.
size_t charCount(unsigned char lead) {
  if (lead >= 0xF8) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// A line taken apart the way keys are read: a UTF-8 lead byte with its continuation bytes, or
// any other byte alone.
std::vector<std::string> characters(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t start = i++;
    for (size_t more = charCount(static_cast<unsigned char>(s[start])) - 1;
         more > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; --more)
      ++i;
    out.push_back(s.substr(start, i - start));
  }
  return out;
}

// The key a CSI or SS3 sequence names ("[A", "OP", "[15~", "[[A" ...).
EditKey sequenceKey(const std::string& seq) {
  static const struct {
    const char* seq;
    EditKey key;
  } kKeys[] = {
      {"[A", EditKey::Up},        {"[B", EditKey::Down},        {"[C", EditKey::Right},
      {"[D", EditKey::Left},      {"OA", EditKey::Up},          {"OB", EditKey::Down},
      {"OC", EditKey::Right},     {"OD", EditKey::Left},        {"[H", EditKey::Home},
      {"[F", EditKey::End},       {"OH", EditKey::Home},        {"OF", EditKey::End},
      {"[1~", EditKey::Home},     {"[4~", EditKey::End},        {"[7~", EditKey::Home},
      {"[8~", EditKey::End},      {"[2~", EditKey::Ins},        {"[3~", EditKey::Del},
      {"OP", EditKey::F1},        {"OQ", EditKey::F2},          {"OR", EditKey::F3},
      {"OS", EditKey::F4},        {"[11~", EditKey::F1},        {"[12~", EditKey::F2},
      {"[13~", EditKey::F3},      {"[14~", EditKey::F4},        {"[15~", EditKey::F5},
      {"[18~", EditKey::F7},      {"[[A", EditKey::F1},         {"[[B", EditKey::F2},
      {"[[C", EditKey::F3},       {"[[D", EditKey::F4},         {"[[E", EditKey::F5},
      {"[19~", EditKey::F8},      {"[20~", EditKey::F9},        {"[5~", EditKey::PgUp},
      {"[6~", EditKey::PgDn},     {"[1;5D", EditKey::WordLeft}, {"[1;5C", EditKey::WordRight},
      {"[5D", EditKey::WordLeft}, {"[5C", EditKey::WordRight},  {"Od", EditKey::WordLeft},
      {"Oc", EditKey::WordRight},
  };
  for (const auto& k : kKeys)
    if (seq == k.seq) return k.key;
  return EditKey::Ignore;
}

}  // namespace

int LineEditor::nextByte(int in, int timeoutMs) {
  if (!pending_.empty()) {
    unsigned char c = static_cast<unsigned char>(pending_[0]);
    pending_.erase(0, 1);
    return c;
  }
  if (timeoutMs >= 0) {
    pollfd p{in, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return -2;
  }
  unsigned char c;
  for (;;) {
    ssize_t n = ::read(in, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR && !interrupted) continue;
    return n < 0 && errno == EINTR ? -3 : -1;
  }
}

LineEditor::Decoded LineEditor::next(int in) {
  int c = nextByte(in, -1);
  if (c == -3) return {EditKey::Interrupt, ""};
  if (c < 0) return {EditKey::EndOfInput, ""};
  if (c == '\r' || c == '\n') return {EditKey::Enter, ""};
  if (c == 0x7F || c == 0x08) return {EditKey::Backspace, ""};
  if (c == 0x04) return {line_.empty() ? EditKey::EndOfInput : EditKey::Ignore, ""};
  if (c == 0x1B) {
    int b = nextByte(in, 50);
    if (b == -2) return {EditKey::Esc, ""};  // Esc alone: no sequence follows at once
    if (b < 0) return {EditKey::Esc, ""};
    if (b != '[' && b != 'O') {  // Esc, then a key of its own
      pending_.insert(pending_.begin(), static_cast<char>(b));
      return {EditKey::Esc, ""};
    }
    std::string seq(1, static_cast<char>(b));
    {
      for (;;) {
        int d = nextByte(in, 50);
        if (d < 0) break;
        seq += static_cast<char>(d);
        bool final = (d >= 0x40 && d <= 0x7E) && !(seq == "[[" || (b == '[' && seq.size() == 1));
        if (final) break;
      }
    }
    return {sequenceKey(seq), ""};
  }
  if (c < 0x20) return {EditKey::Ignore, ""};
  std::string ch(1, static_cast<char>(c));
  for (size_t k = charCount(static_cast<unsigned char>(c)); k > 1; --k) {
    int d = nextByte(in, 50);
    if (d < 0) break;
    if ((d & 0xC0) != 0x80) {  // not a continuation: a key of its own
      pending_.insert(pending_.begin(), static_cast<char>(d));
      break;
    }
    ch += static_cast<char>(d);
  }
  return {EditKey::Char, ch};
}

std::string LineEditor::joined() const {
  std::string s;
  for (const std::string& c : line_) s += c;
  return s;
}

void LineEditor::insert(const std::string& ch) {
  if (insertMode_ || pos_ >= line_.size()) {
    if (line_.size() >= kMaxChars) {
      full_ = true;  // DOS beeped at a key past the end of its buffer
      return;
    }
    line_.insert(line_.begin() + static_cast<long>(pos_), ch);
  } else {
    line_[pos_] = ch;
  }
  ++pos_;
}

void LineEditor::copyFromTemplate(size_t count) {
  for (size_t i = 0; i < count && pos_ < template_.size(); ++i) insert(template_[pos_]);
}

// Redraws the input from the prompt's last row: the prompt, the line, then the cursor put back.
void LineEditor::redraw(int out) {
  std::string s;
  if (cursorRow_ > 0) s += "\x1b[" + std::to_string(cursorRow_) + "A";
  // Erase first: an erase after a line that ends in the last column would take that column
  // away, as the cursor still stands in it until the next character wraps.
  s += "\r\x1b[J" + prompt_ + joined();
  size_t w = static_cast<size_t>(width_);
  size_t end = prompt_.size() + line_.size(), at = prompt_.size() + pos_;
  if (end > 0 && end % w == 0) s += " \b";  // past the last column: the cursor wraps now
  size_t endRow = end / w, atRow = at / w;
  if (endRow > atRow) s += "\x1b[" + std::to_string(endRow - atRow) + "A";
  s += "\r";
  if (at % w) s += "\x1b[" + std::to_string(at % w) + "C";
  cursorRow_ = atRow;
  put(out, s);
}

// F2 (copy) or F4 (skip) the template up to the character typed after it.
void LineEditor::templateUpTo(bool copy, const Decoded& c) {
  if (c.key != EditKey::Char) return;
  size_t stop = pos_ + 1;
  while (stop < template_.size() && template_[stop] != c.text) ++stop;
  if (stop >= template_.size()) return;
  if (copy)
    copyFromTemplate(stop - pos_);
  else
    template_.erase(template_.begin() + static_cast<long>(pos_),
                    template_.begin() + static_cast<long>(stop));
}

// Up (older) or Down (newer) through the lines typed; past the newest, an empty line.
void LineEditor::recall(bool older) {
  if (history_.empty()) return;
  if (older && historyAt_ > 0) --historyAt_;
  if (!older && historyAt_ < history_.size()) ++historyAt_;
  line_ =
      historyAt_ < history_.size() ? characters(history_[historyAt_]) : std::vector<std::string>{};
  pos_ = line_.size();
}

void LineEditor::recallAt(size_t index) {
  historyAt_ = index;
  line_ = characters(history_[index]);
  pos_ = line_.size();
}

// F8: the newest line (before the one shown by the last F8) that begins with what was typed;
// F8 again goes on to older ones, and round from the oldest to the newest.
void LineEditor::searchHistory() {
  if (history_.empty()) return;
  if (searchPrefix_.empty()) {
    searchPrefix_ = joined();
    searchAt_ = history_.size();
  }
  std::string want = dosfs::upper(searchPrefix_);
  for (size_t tried = 0; tried < history_.size(); ++tried) {
    searchAt_ = searchAt_ == 0 ? history_.size() - 1 : searchAt_ - 1;
    if (dosfs::upper(history_[searchAt_]).rfind(want, 0) == 0) {
      recallAt(searchAt_);
      return;
    }
  }
}

// F9: "Line number: ", then the line of that number (as F7 numbers them) to edit.
void LineEditor::recallByNumber(int in, int out) {
  std::string prompt = "\n";  // appended, not "\n" + ...: GCC 12 at -O3 warns of an overlap
  prompt += msg::kLineNumber;
  put(out, prompt);
  std::string digits;
  for (Decoded d = next(in); d.key != EditKey::Enter; d = next(in)) {
    if (d.key == EditKey::Interrupt || d.key == EditKey::EndOfInput || d.key == EditKey::Esc) {
      digits.clear();
      break;
    }
    if (d.key == EditKey::Char && d.text.size() == 1 && std::isdigit(d.text[0]) &&
        digits.size() < 5) {
      digits += d.text;
      put(out, d.text);
    } else if (d.key == EditKey::Backspace && !digits.empty()) {
      digits.pop_back();
      put(out, "\b \b");
    }
  }
  put(out, "\n");
  cursorRow_ = 0;
  size_t n = digits.empty() ? 0 : std::stoul(digits);
  if (n >= 1 && n <= history_.size()) recallAt(n - 1);
}

// Ctrl-Left and Ctrl-Right: to the start of the word before or after the cursor.
void LineEditor::moveByWord(bool forward) {
  auto blank = [&](size_t i) { return line_[i] == " " || line_[i] == "\t"; };
  if (forward) {
    while (pos_ < line_.size() && !blank(pos_)) ++pos_;
    while (pos_ < line_.size() && blank(pos_)) ++pos_;
  } else {
    while (pos_ > 0 && blank(pos_ - 1)) --pos_;
    while (pos_ > 0 && !blank(pos_ - 1)) --pos_;
  }
}

// Acts on one key; true when the line is over (result set for Enter). `echoed` when the key's
// character has been shown and no redraw is needed.
bool LineEditor::handle(const Decoded& d, int in, int out, std::optional<std::string>& result,
                        bool& echoed) {
  bool done = false;
  switch (d.key) {
    case EditKey::Char: {
      bool atEnd = pos_ == line_.size();
      size_t before = line_.size();
      insert(d.text);
      size_t end = prompt_.size() + line_.size();
      if (atEnd && line_.size() > before && end % static_cast<size_t>(width_) != 0) {
        put(out, d.text);
        cursorRow_ = end / static_cast<size_t>(width_);
        echoed = true;
      }
      break;
    }
    case EditKey::Enter:
      result = joined();
      done = true;
      break;
    case EditKey::Backspace:
      if (pos_ > 0) line_.erase(line_.begin() + static_cast<long>(--pos_));
      break;
    case EditKey::Del:
      if (pos_ < line_.size()) line_.erase(line_.begin() + static_cast<long>(pos_));
      break;
    case EditKey::Esc:
      line_.clear();
      pos_ = 0;
      break;
    case EditKey::Left:
      pos_ -= pos_ > 0 ? 1 : 0;
      break;
    case EditKey::Right:
      if (pos_ < line_.size())
        ++pos_;
      else
        copyFromTemplate(1);
      break;
    case EditKey::Home:
      pos_ = 0;
      break;
    case EditKey::End:
      pos_ = line_.size();
      break;
    case EditKey::Ins:
      insertMode_ = !insertMode_;
      break;
    case EditKey::F1:
      copyFromTemplate(1);
      break;
    case EditKey::F3:
      copyFromTemplate(template_.size());
      break;
    case EditKey::F2:
    case EditKey::F4:
      templateUpTo(d.key == EditKey::F2, next(in));
      break;
    case EditKey::F5:  // the line becomes the template and editing starts again below
      template_ = line_;
      put(out, "@\n");
      cursorRow_ = 0;
      line_.clear();
      pos_ = 0;
      break;
    case EditKey::Up:
    case EditKey::Down:
      recall(d.key == EditKey::Up);
      break;
    case EditKey::PgUp:  // the oldest line
    case EditKey::PgDn:  // the newest
      if (!history_.empty()) recallAt(d.key == EditKey::PgUp ? 0 : history_.size() - 1);
      break;
    case EditKey::F8:
      searchHistory();
      break;
    case EditKey::F9:
      recallByNumber(in, out);
      break;
    case EditKey::WordLeft:
    case EditKey::WordRight:
      moveByWord(d.key == EditKey::WordRight);
      break;
    case EditKey::F7: {
      std::string list = "\n";
      for (size_t i = 0; i < history_.size(); ++i)
        list += std::to_string(i + 1) + ": " + history_[i] + "\n";
      put(out, list);
      cursorRow_ = 0;
      break;
    }
    case EditKey::Interrupt:
      put(out, "^C");
      done = true;
      break;
    case EditKey::EndOfInput:
      done = true;
      break;
    case EditKey::Ignore:
      break;
  }
  return done;
}

std::optional<std::string> LineEditor::read(int in, int out, const std::string& prompt) {
  size_t nl = prompt.rfind('\n');
  if (nl != std::string::npos) put(out, prompt.substr(0, nl + 1));
  prompt_ = nl == std::string::npos ? prompt : prompt.substr(nl + 1);
  winsize ws{};
  width_ = ::ioctl(out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
  termios saved;
  bool tty = ::tcgetattr(in, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(in, TCSANOW, &raw);
  }
  line_.clear();
  pos_ = 0;
  cursorRow_ = 0;
  historyAt_ = history_.size();
  put(out, prompt_);
  std::optional<std::string> result;
  bool done = false;
  while (!done) {
    bool echoed = false;  // a character typed at the end is only echoed, as a terminal does
    Decoded d = next(in);
    if (d.key != EditKey::F8) searchPrefix_.clear();  // F8 goes on only from an F8
    done = handle(d, in, out, result, echoed);
    if (full_) put(out, "\a");
    full_ = false;
    if (!done && !echoed) redraw(out);
  }
  if (result) {  // the whole line stays in view, and output starts below it
    if (pos_ != line_.size()) {
      pos_ = line_.size();
      redraw(out);
    }
    put(out, "\n");
  }
  if (tty) ::tcsetattr(in, TCSANOW, &saved);
  if (result) {
    template_ = line_;
    if (!result->empty() && (history_.empty() || history_.back() != *result))
      history_.push_back(*result);
  }
  return result;
}

}  // namespace doscmd
