// A terminal for the child-terminal tests: records what is presented and hands out scripted
// keys, each after a number of empty reads so the child has time to get going.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace platform::testing {

class FakeTerminal : public Terminal {
 public:
  // Each key comes after `emptyReads` reads that find nothing.
  void script(std::string key, int emptyReads = 0) {
    keys_.emplace_back(emptyReads, std::move(key));
  }
  void present(const Screen& s) override { frames.push_back(s); }
  std::optional<std::string> readKey() override {
    if (keys_.empty()) return std::nullopt;
    if (keys_.front().first > 0) {
      --keys_.front().first;
      return std::nullopt;
    }
    std::string k = keys_.front().second;
    keys_.pop_front();
    return k;
  }
  void waitKeyOrTick(Clock&) override {}
  void beep(double) override { ++beeps; }

  std::vector<Screen> frames;
  int beeps = 0;

 private:
  std::deque<std::pair<int, std::string>> keys_;
};

// The text of one row, trailing blanks dropped, as UTF-8.
std::string rowText(const Screen& s, int row);
// A screen filled with blanks in the given colours.
Screen blankScreen(uint8_t fg, uint8_t bg);
// Writes ASCII text into the screen's cells from (row, col) in the given colours.
void putAt(Screen& s, int row, int col, const std::string& text, uint8_t fg, uint8_t bg);

}  // namespace platform::testing
