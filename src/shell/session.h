// The program-wide state every screen receives, the jumps that never come back, and the
// shorthand the screens are written in.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "shell/palette.h"

namespace shell {

// The targets of the transfers that never return: they unwind to the driver, which runs them.
enum class Target { EnterMainMenu, RefreshMainMenu, FileMenu, CorpusMenu, Quit };
struct Jump {
  Target target;
};

// Which hub F5 goes back to: the one whose loop bound it last.
enum class F5Variant { MainMenu, FileMenu, CorpusMenu };

inline const std::string kPathHint =
    "    Please type all drives and paths as  d:\\path  or if drives alone  d:";

// The strings kept for the whole run.
struct State {
  std::string defaultDrive;
  std::string editorName = "ED";
  std::string commandLine;
  std::string todayDate;
  std::string clockTime;
  std::string pathHint;
  std::string fileCheckPattern;
  std::string mainKey;
  Palette pal = Palette::colour();
  F5Variant f5 = F5Variant::MainMenu;  // which menu loop bound F5 last
};

// A corpus the corpus menu offered to index: its files, and the index made of it ("" when the
// user chose the text) with the stamps the files and the index had then.
struct CorpusIndex {
  std::vector<std::string> files;  // host paths
  std::vector<console::FileStamp> stamps;
  std::string index;  // a DOS name
  console::FileStamp indexStamp;
};

struct Session;
using Operation = std::function<void(Session&)>;

struct Session {
  explicit Session(console::Console& c) : con(c) {}
  console::Console& con;
  State st;
  // The operations behind the main menu's choices 1-9 and the file menu, wired by the driver.
  std::array<Operation, 10> mainChoices{};
  Operation fileMenu;
  Operation corpusMenu;                    // F6
  std::vector<std::string> corpusResults;  // the corpus menu's result files, which F5 names
  std::vector<CorpusIndex> corpusIndexes;  // the corpora the corpus menu offered to index

  // moveCursor to (row, col), then putText with a line end.
  void at(int row, int col, std::string_view text) {
    con.moveCursor(row, col);
    con.putText(text, true);
  }
  // Colours by role, with the border BLUE_BG as every screen sets it.
  void colors(int fg, int bg) { con.setColors(fg, bg, st.pal.BLUE_BG); }
  const Palette& pal() const { return st.pal; }
  // Runs commandLine after storing the line in it.
  void run(const std::string& line) {
    st.commandLine = line;
    con.runCommand(st.commandLine);
  }
};

// Moves to (row, col) and reads a line answer after the prompt.
inline std::string ask(Session& s, int row, int col, const std::string& prompt) {
  s.con.moveCursor(row, col);
  return s.con.inputField(prompt);
}

[[noreturn]] inline void enterMainMenu() {
  throw Jump{Target::EnterMainMenu};
}
[[noreturn]] inline void refreshMainMenu() {
  throw Jump{Target::RefreshMainMenu};
}
[[noreturn]] inline void enterFileMenu() {
  throw Jump{Target::FileMenu};
}
[[noreturn]] inline void enterCorpusMenu() {
  throw Jump{Target::CorpusMenu};
}

// The numeric value of a key: a digit's value, 0 for every other key.
inline int keyValue(const std::string& key) {
  return key.size() == 1 && key[0] >= '0' && key[0] <= '9' ? key[0] - '0' : 0;
}

// A string of n copies of a (possibly multi-byte) character.
std::string repeat(std::string_view ch, int n);

}  // namespace shell
