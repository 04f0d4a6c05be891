// F1 and F2: the loading banner before the kit's help program, and the three information
// pages (how QUARLEX may be shared, where to get it and report a problem, what comes next).
#include <initializer_list>

#include "shell/function_keys.h"
#include "shell/routines.h"

namespace shell {
namespace {

const int kBoxWidth = 79;  // every box line, columns 1-79

std::string edge(std::string_view left, std::string_view right) {
  return std::string(left) + repeat("═", kBoxWidth - 2) + std::string(right);
}

// One line inside a box: the (plain ASCII) text blank-padded to the 77 columns between the sides.
std::string boxed(std::string text) {
  text.resize(kBoxWidth - 2, ' ');
  return "║" + text + "║";
}

std::string titleLine() {
  std::string title = "   QUARLEX";
  title.resize(48, ' ');  // the notice starts in column 50
  return boxed(title + "Free to share: MIT License");
}

void writeLines(Session& s, std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) s.con.putText(line, true);
}

void writeBoxed(Session& s, std::initializer_list<const char*> lines) {
  for (const char* line : lines) s.con.putText(boxed(line), true);
}

const char* const kContinue = "    ....Type any key to continue....";

// The top line, the title, the separator, the page's own heading and a blank box line.
void writePageHead(Session& s, const char* heading) {
  writeLines(s, {edge("╔", "╗"), titleLine(), edge("╠", "╣"), heading, boxed("")});
}

void sharingPage(Session& s) {
  writeLines(s, {"", ""});
  writePageHead(s,
                "║                                INFORMATION                                  ║");
  writeBoxed(s, {
                    "  QUARLEX is free software, released under the MIT License.",
                    "",
                    "  You may use it for any purpose: copy it, change it, merge it into other",
                    "  work, publish it, pass it on, sublicense it and sell copies of it, with",
                    "  no fee to pay and nobody to ask first.",
                    "",
                    "  The one condition: keep the copyright notice and the licence text (the",
                    "  LICENSE file) with every copy, or substantial part, that you pass on.",
                    "",
                    "  QUARLEX comes with no warranty of any kind, and its authors are not liable",
                    "  for any claim, damages or other trouble that comes from using it.",
                });
  writeLines(s, {boxed(""), edge("╚", "╝"), "", kContinue, ""});
}

void releasePage(Session& s) {
  writePageHead(s,
                "║  Page 2                        INFORMATION                                  ║");
  const std::string version =
      "  " QX_VERSION " (what quarlex --version and VER at the DOS prompt print).";
  writeBoxed(s, {
                    "  The latest release of QUARLEX, with its source code and its manual, is",
                    "  published in the QUARLEX project's repository. This copy is version",
                    version.c_str(),
                    "",
                    "  To report a problem, write to the project on its issue tracker: name the",
                    "  version, say what you did, what you expected and what QUARLEX showed",
                    "  instead. A few lines of the file you were working on help a great deal.",
                    "",
                    "  Where to write:",
                    "",
                    "          The QUARLEX project",
                    "          Releases:  the QUARLEX project's repository",
                    "          Problems:  its issue tracker",
                    "",
                    "  Questions and ideas are welcome there too: say which version you run",
                    "  and which menu choice or function key you were using.",
                });
  writeLines(s, {edge("╚", "╝"), kContinue});
}

void plansPage(Session& s) {
  writePageHead(s,
                "║  Page 3                        INFORMATION                                  ║");
  writeBoxed(s, {
                    "  What comes next: the plans for coming releases, new tools for the kit",
                    "  among them, are kept as open issues on the project's issue tracker. New",
                    "  in this release: F6 opens the corpus menu (concordances, collocates,",
                    "  clusters, keywords, density plots and vocabulary).",
                    "",
                    "  Suggest a tool there, or contribute one: each tool of the kit is a small",
                    "  command-line program, so a new one needs its source, its tests and a menu",
                    "  entry, sent as a change to the QUARLEX project's repository.",
                    "",
                    "  Thanks to the projects QUARLEX stands on: ncurses draws its screen,",
                    "  libvterm keeps the screen of every command it runs, utf8proc and ICU tell",
                    "  the kit's tools what a letter and a word are, and RE2 matches KORPIX's",
                    "  patterns. The manual is the README file that comes with the source code.",
                });
  writeLines(s, {boxed(""), edge("╚", "╝"), "", kContinue});
}

}  // namespace

void showHelp(Session& s) {
  paintHelpBackdrop(s);
  s.colors(s.pal().RED_FG, s.pal().WHITE_BG);
  s.at(11, 23, "L O A D I N G   Q U A R L E X   H E L P");
  s.con.delaySeconds(0.5);
  s.run("QXAID");
  waitContinue(s);
  enterMainMenu();
}

void showInformation(Session& s) {
  s.con.clearScreen();
  s.colors(s.pal().RED_FG, s.pal().WHITE_BG);
  s.con.clearScreen();
  sharingPage(s);
  s.con.waitKey();
  s.con.clearScreen();
  s.colors(s.pal().BLUE_FG, s.pal().WHITE_BG);
  releasePage(s);
  s.con.waitKey();
  s.con.clearScreen();
  s.con.setColors(s.pal().YELLOW_FG, 0, s.pal().BLUE_BG);  // black in both colour sets
  s.con.clearScreen();
  plansPage(s);
  s.con.waitKey();
  s.con.putText("", true);
  enterMainMenu();
}

}  // namespace shell
