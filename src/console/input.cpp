// Keys, line input, delays, beeps and the function-key traps: an armed key's press is recorded
// when it arrives and acted on at the next firing point, never handed to a reading operation.
#include <algorithm>
#include <ctime>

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
  terminal_.waitKeyOrTick(clock_);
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

std::string Console::inputField(std::string_view prompt) {
  putText(prompt, false);
  std::string typed;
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
      if (!typed.empty()) echoErase(1), typed.pop_back();
    } else if (k == "\x1b") {
      echoErase(typed.size());
      typed.clear();
    } else if (k.size() == 1 && k[0] >= 32 && k[0] <= 126 && typed.size() < 255) {
      typed += k;
      putChar(static_cast<unsigned char>(k[0]));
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
