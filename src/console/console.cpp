// Screen output, colours and cursor of the console: text written at the cursor the way the PC
// text screen wrote it (wrapping, scrolling, control characters, print zones).
#include "console/console.h"

#include <cmath>

#include "dosfs/cp437.h"

namespace console {
namespace {

// Decodes UTF-8 text into code points; a byte that is not UTF-8 is its code page 437 glyph.
std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    char32_t cp;
    size_t len = dosfs::utf8At(p, end, cp);
    out.push_back(len ? cp : dosfs::kCp437[*p]);
    p += len ? len : 1;
  }
  return out;
}

bool isControl(char32_t ch) {
  return ch == 7 || (ch >= 9 && ch <= 13) || (ch >= 28 && ch <= 31);
}

}  // namespace

std::string failureText(int number) {
  switch (number) {
    case 5:
      return "Illegal function call";
    case 7:
      return "Out of memory";
    case 53:
      return "File not found";
    case 61:
      return "Disk full";
    case 64:
      return "Bad file name";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

Console::Console(platform::Terminal& terminal, platform::Clock& clock,
                 platform::CommandRunner& runner)
    : terminal_(terminal), clock_(clock), runner_(runner) {
  for (auto& row : screen_.cells) row.fill(blankCell());
}

platform::Cell Console::blankCell() const {
  return platform::Cell{U' ', static_cast<uint8_t>(fg_ & 15), static_cast<uint8_t>(bg_ & 7),
                        fg_ >= 16};
}

void Console::moveCursor(int row, int col) {
  if (row < 1 || row > platform::kRows || col < 1 || col > platform::kCols) throw Failure{5};
  screen_.cursorRow = row;
  screen_.cursorCol = col;
  wrapPending_ = false;
}

void Console::setColors(std::optional<int> fg, std::optional<int> bg, std::optional<int> border) {
  if ((fg && (*fg < 0 || *fg > 31)) || (bg && (*bg < 0 || *bg > 15)) ||
      (border && (*border < 0 || *border > 15)))
    throw Failure{5};
  if (fg) fg_ = *fg;
  if (bg) bg_ = *bg;
  if (border) screen_.border = static_cast<uint8_t>(*border);
}

void Console::scrollUp() {
  for (int r = 0; r + 1 < platform::kRows; ++r) screen_.cells[r] = screen_.cells[r + 1];
  screen_.cells[platform::kRows - 1].fill(blankCell());
}

void Console::lineEnd() {
  wrapPending_ = false;
  screen_.cursorCol = 1;
  if (screen_.cursorRow == platform::kRows)
    scrollUp();
  else
    ++screen_.cursorRow;
}

// A character written into column 80 leaves the cursor there until the next character or
// line end, which then moves on once: a full row followed by a line end is not a blank row.
void Console::settleWrap() {
  if (wrapPending_) lineEnd();
}

// A character two columns wide (typed into a line) takes this cell and the next; at column 80
// it starts the next row.
void Console::putWideChar(char32_t ch) {
  settleWrap();
  if (screen_.cursorCol == platform::kCols) lineEnd();
  putChar(ch);
  putChar(platform::kWideTail);
}

void Console::putChar(char32_t ch) {
  settleWrap();
  platform::Cell cell = blankCell();
  cell.ch = ch;
  screen_.at(screen_.cursorRow, screen_.cursorCol) = cell;
  if (screen_.cursorCol == platform::kCols)
    wrapPending_ = true;
  else
    ++screen_.cursorCol;
}

void Console::controlChar(char32_t ch) {
  auto& row = screen_.cursorRow;
  auto& col = screen_.cursorCol;
  switch (ch) {
    case 7:
      terminal_.beep(platform::kBellSeconds);
      break;
    case 9:  // tab: blanks to the next multiple of 8 plus 1
      do putChar(U' ');
      while (!wrapPending_ && (col - 1) % 8 != 0);
      break;
    case 10:
    case 13:
      lineEnd();
      break;
    case 11:
      row = col = 1, wrapPending_ = false;
      break;
    case 12:
      clearScreen();
      break;
    case 28:
      wrapPending_ ? lineEnd() : (void)(col < platform::kCols ? ++col : col);
      break;
    case 29:
      wrapPending_ = false, col = col > 1 ? col - 1 : col;
      break;
    case 30:
      wrapPending_ = false, row = row > 1 ? row - 1 : row;
      break;
    case 31:
      wrapPending_ = false, row = row < platform::kRows ? row + 1 : row;
      break;
  }
}

void Console::putText(std::string_view utf8, bool withLineEnd) {
  std::u32string text = decodeUtf8(utf8);
  int column = wrapPending_ ? platform::kCols + 1 : screen_.cursorCol;
  if (column > 1 && column - 1 + static_cast<int>(text.size()) > platform::kCols) lineEnd();
  for (char32_t ch : text) isControl(ch) ? controlChar(ch) : putChar(ch);
  if (withLineEnd) lineEnd();
}

void Console::advanceToZone() {
  int column = wrapPending_ ? platform::kCols + 1 : screen_.cursorCol;
  int next = ((column - 1) / 14 + 1) * 14 + 1;
  if (next >= 71) {
    lineEnd();
    return;
  }
  while (screen_.cursorCol < next && !wrapPending_) putChar(U' ');
}

void Console::clearScreen() {
  for (auto& row : screen_.cells) row.fill(blankCell());
  screen_.cursorRow = screen_.cursorCol = 1;
  wrapPending_ = false;
}

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

uint64_t delayTicks(double seconds) {
  if (seconds <= 0) return 0;
  return static_cast<uint64_t>(std::nearbyint(seconds * platform::kTicksPerSecond));
}

}  // namespace console
