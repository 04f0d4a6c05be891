// The keyword list maker: a search list for the concordance, written to KWIC.TBL on the
// default drive by the filter with one table (words and embedded strings) or two (words only).
#include "console/answers.h"
#include "files/outcome.h"
#include "files/screens.h"
#include "platform/keys.h"
#include "shell/routines.h"

namespace files {

namespace {

// What the two list makers differ in.
struct ListKind {
  std::string title;
  int wipeBlanks;
  std::string resultText;
  std::string filterStart;  // the command line up to the input name
  std::vector<shell::NotFoundLine> notFound;
};

std::string padded(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

void makeList(shell::Session& s, const ListKind& kind) {
  const shell::Palette& p = s.pal();
  filesFrame(s);
  panelText(s, 14, 4, p.LIGHT_MAGENTA_FG, kind.title);
  panelText(s, 16, 4, p.LIGHT_RED, s.st.pathHint);
  s.colors(p.LIGHT_MAGENTA_FG, p.LIGHT_BLUE_BG);
  std::string inputFile = ask(s, 18, 4, "d:\\path\\filename.ext of input file: ");
  if (inputFile.empty()) return;
  const std::string listFile = s.st.defaultDrive + "KWIC.TBL";
  shell::checkFileThen(s, inputFile, kind.notFound, [&] {
    const std::string line = kind.filterStart + console::fileWord(inputFile) + " >" + listFile;
    shell::wipeListing(s, {19, 20, 21}, p.MAGENTA_FG, p.LIGHT_BLUE_BG, kind.wipeBlanks);
    s.at(19, 4, "Prepared file will be called");
    s.at(19, 33, listFile);
    WriteCheck list(s.con, listFile);
    s.run(line);
    if (!list.filled()) return;  // no new list: the filter's messages stay in view
    filesFrameOverOutput(s);
    panelText(s, 14, 4, p.LIGHT_MAGENTA_FG, kind.title);
    s.at(18, 7, kind.resultText);
    panelText(s, 18, 46, p.WHITE_FG, listFile);
  });
  shell::waitContinueTop(s);
}

}  // namespace

void KeywordListMenu(shell::Session& s) {
  for (;;) {
    filesFrame(s);
    s.colors(s.pal().LIGHT_MAGENTA_FG, s.pal().LIGHT_BLUE_BG);
    s.at(14, 4, "Keyword List Maker");
    s.at(16, 4, "Select the type of search list you wish for the concordance");
    s.at(17, 4, " 1.  words/embedded strings     2.  words only");
    std::string menuKey = s.con.waitKey();
    if (menuKey == platform::keys::kEsc) return;
    if (menuKey == "2") return makeWordsOnlyList(s);
    if (menuKey == "1") return makeEmbeddedStringList(s);
  }
}

void makeEmbeddedStringList(shell::Session& s) {
  makeList(s, {.title = "Keyword List Maker -- Embedded String Search List",
               .wipeBlanks = 49,
               .resultText = "Embedded string search list on file as",
               .filterStart = "FILTRA KSIC.TBL < ",
               .notFound = {{17, 3, padded("  File not found -- Check Directory", 60)},
                            {18, 3, padded("      or type again", 40)}}});
}

void makeWordsOnlyList(shell::Session& s) {
  makeList(s, {.title = "Keyword List Maker -- Words Only Search List",
               .wipeBlanks = 38,
               .resultText = "Words-only search list on file as",
               .filterStart = "FILTRA C1.TBL | FILTRA C2.TBL < ",
               .notFound = notFoundWide()});
}

}  // namespace files
