// Keys, line input, delays, beeps and the function-key traps: an armed key's press is recorded
// when it arrives and acted on at the next firing point, never handed to a reading operation.
#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

#include <utf8proc.h>

#include "console/console.h"
#include "platform/keys.h"

namespace console {

void Console::present() {
  platform::Screen shown = screen_;
  if (wrapPending_) {  // the cursor shows where the next character goes
    shown.cursorCol = 1;
    shown.cursorRow =
        screen_.cursorRow < platform::kRows ? screen_.cursorRow + 1 : screen_.cursorRow;
  }
  terminal_.present(shown);
}

void Console::disarmTrap(int key) {
  armed_[key] = false;
  std::erase(pending_, key);
  if (running_ == key) running_ = 0;
}

void Console::armTrap(int key) {
  armed_[key] = true;
}

// An armed function key is recorded when it is read, except the one whose operation is
// running, which is held back; true when the key was taken by its trap. Presses of other keys
// wait their turn: each acts at a firing point of the operation started before it.
bool Console::trapped(const std::string& key) {
  int fn = platform::keys::functionKeyNumber(key);
  if (fn == 0 || !armed_[fn]) return false;
  if (fn != running_ && std::find(pending_.begin(), pending_.end(), fn) == pending_.end())
    pending_.push_back(fn);
  return true;
}

// Moves every waiting key into the type-ahead buffer (used while a delay runs).
void Console::drainInput() {
  while (auto key = terminal_.readKey())
    if (!trapped(*key)) typeahead_.push_back(std::move(*key));
}

// The next key for a reading operation: type-ahead first, then the terminal, one key at a
// time, so a trap armed meanwhile sees the keys that follow.
std::optional<std::string> Console::nextKey() {
  if (!typeahead_.empty()) {
    std::string key = std::move(typeahead_.front());
    typeahead_.pop_front();
    return key;
  }
  while (auto key = terminal_.readKey())
    if (!trapped(*key)) return key;
  return std::nullopt;
}

void Console::fireIfPending() {
  if (pending_.empty()) return;
  int key = pending_.front();
  pending_.erase(pending_.begin());
  running_ = key;
  throw FunctionKeyPress{key};
}

std::string Console::pollKey() {
  auto key = nextKey();
  if (key && !pending_.empty()) typeahead_.push_front(*key);
  fireIfPending();
  if (key) return *key;
  present();
  // A polling menu only needs to see a key or its clock change: it wakes once a second.
  terminal_.waitKeyOrSecond(clock_);
  return "";
}

std::string Console::waitKey() {
  for (;;) {
    auto key = nextKey();
    if (key && !pending_.empty()) typeahead_.push_front(*key);
    fireIfPending();
    if (key) return *key;
    present();
    terminal_.waitKeyOrTick(clock_);
  }
}

// Takes back the last count echoed characters from the screen.
void Console::echoErase(size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (wrapPending_) {
      wrapPending_ = false;
    } else if (screen_.cursorCol > 1) {
      --screen_.cursorCol;
    } else if (screen_.cursorRow > 1) {
      --screen_.cursorRow;
      screen_.cursorCol = platform::kCols;
    }
    screen_.at(screen_.cursorRow, screen_.cursorCol) = blankCell();
  }
}

namespace {

// The code point of a key string that is one printable character (ASCII 32-126, or a UTF-8
// character beyond ASCII that is not a control), or nothing.
std::optional<char32_t> typedChar(const std::string& k) {
  if (k.size() == 1) {
    auto c = static_cast<unsigned char>(k[0]);
    if (c >= 32 && c <= 126) return c;
    return std::nullopt;
  }
  if (k.empty() || k[0] == '\0') return std::nullopt;
  utf8proc_int32_t cp = -1;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(k.data()),
                            static_cast<utf8proc_ssize_t>(k.size()), &cp);
  if (n != static_cast<utf8proc_ssize_t>(k.size()) || cp < 0xA0) return std::nullopt;
  auto cat = utf8proc_category(cp);
  if (cat == UTF8PROC_CATEGORY_CC || cat == UTF8PROC_CATEGORY_CF || cat == UTF8PROC_CATEGORY_CS ||
      cat == UTF8PROC_CATEGORY_CO || cat == UTF8PROC_CATEGORY_CN || utf8proc_charwidth(cp) == 0)
    return std::nullopt;
  return static_cast<char32_t>(cp);
}

}  // namespace

// Every printable character a user can type is taken (beyond the DOS original's ASCII), held
// as UTF-8; the bound counts characters; a wide character is echoed in two cells.
std::string Console::inputField(std::string_view prompt) {
  putText(prompt, false);
  std::string typed;
  std::vector<size_t> starts;  // where each typed character begins in typed
  std::vector<int> widths;     // the cells each one was echoed in
  for (;;) {
    auto key = nextKey();
    if (!key) {
      present();
      terminal_.waitKeyOrTick(clock_);
      continue;
    }
    const std::string& k = *key;
    if (k == "\r") break;
    if (k == "\b" || k == platform::keys::left()) {
      if (!starts.empty()) {
        echoErase(static_cast<size_t>(widths.back()));
        typed.erase(starts.back());
        starts.pop_back();
        widths.pop_back();
      }
    } else if (k == platform::keys::kEsc) {
      size_t cells = 0;
      for (int w : widths) cells += static_cast<size_t>(w);
      echoErase(cells);
      typed.clear();
      starts.clear();
      widths.clear();
    } else if (auto ch = typedChar(k); ch && starts.size() < 255) {
      starts.push_back(typed.size());
      typed += k;
      bool wide = *ch >= 0x80 && utf8proc_charwidth(static_cast<utf8proc_int32_t>(*ch)) == 2;
      // A wide character echoed at column 80 starts the next row: the blank it skips is
      // taken back with it.
      int column = wrapPending_ ? platform::kCols + 1 : screen_.cursorCol;
      widths.push_back(wide ? (column == platform::kCols ? 3 : 2) : 1);
      wide ? putWideChar(*ch) : putChar(*ch);
    }
  }
  lineEnd();
  fireIfPending();
  return firstField(typed);
}

std::string firstField(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) ++i;
  line.remove_prefix(i);
  if (!line.empty() && line[0] == '"') {
    size_t close = line.find('"', 1);
    return std::string(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
  }
  return std::string(line.substr(0, line.find(',')));
}

// Counts changes of the clock tick; an armed function key acts at the next tick.
void Console::waitTicks(uint64_t ticks) {
  uint64_t last = clock_.ticks();
  uint64_t seen = 0;
  while (seen < ticks) {
    present();
    terminal_.waitKeyOrTick(clock_);
    drainInput();
    uint64_t now = clock_.ticks();
    if (now != last) {
      seen += now > last ? now - last : 1;
      last = now;
      fireIfPending();
    }
  }
}

void Console::delaySeconds(double seconds) {
  waitTicks(delayTicks(seconds));
}

void Console::beep(int count) {
  if (count < 0) throw Failure{5};
  for (int i = 0; i < count; ++i) {
    terminal_.beep(platform::kBellSeconds);
    waitTicks(8);
  }
}

std::string Console::readDate() {
  platform::DateTime t = clock_.now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buf;
}

std::string Console::readTime() {
  platform::DateTime t = clock_.now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

}  // namespace console
