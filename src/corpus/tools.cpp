// The corpus tools: their prompts, the KORPIX command line each builds, and the run with its
// result shown in the pager and named on the "See Results in" screen.

#include "console/answers.h"
#include "corpus/corpus.h"
#include "dosfs/dosfs.h"
#include "files/outcome.h"
#include "files/screens.h"
#include "shell/file_check.h"
#include "shell/routines.h"

namespace corpus {

namespace {

bool yes(const std::string& a) {
  return a == "Y" || a == "y";
}
std::string yesFolds(const std::string& a) {
  return yes(a) ? "/I" : "";
}
std::string yesSpan(const std::string& a) {
  return yes(a) ? "/SPAN" : "";
}
// Words or sort keys joined by "+" at the prompt, by commas on KORPIX's command line.
std::string commas(const std::string& a) {
  std::string out = a;
  for (char& c : out)
    if (c == '+') c = ',';
  return out;
}
std::string keys(const std::string& a) {
  return a.empty() ? "" : "/O:" + console::switchValue(commas(a));
}
std::string minimum(const std::string& a) {
  return a.empty() ? "" : "/M:" + console::switchValue(a);
}
std::string parts(const std::string& a) {
  return a.empty() ? "" : "/G:" + console::switchValue(a);
}
std::string lengths(const std::string& a) {
  if (a.empty()) return "/N";
  return "/N:" + console::switchValue(a);
}
std::string probability(const std::string& a) {
  return a.empty() ? "" : "/P:" + console::switchValue(a);
}
// "5/3": five words left and three right; "4": four on each side. (A comma would end the
// answer, as it does at every prompt.)
std::string window(const std::string& a) {
  if (a.empty()) return "";
  size_t slash = a.find('/');
  if (slash == std::string::npos)
    return "/L:" + console::switchValue(a) + " /R:" + console::switchValue(a);
  return "/L:" + console::switchValue(a.substr(0, slash)) +
         " /R:" + console::switchValue(a.substr(slash + 1));
}
// The search word(s): one word of KORPIX's command line.
std::string asIs(const std::string& a) {
  return console::argumentWord(a);
}
std::string joined(const std::string& a) {
  return console::argumentWord(commas(a));
}

const char* const kInputPrompt = "d:\\path\\filename.ext of input file: ";

// Whether the command left a result: a file this run wrote, and not an empty one. (A failed line
// leaves no file, or the earlier one as it was.)
bool resultWritten(shell::Session& s, const files::WriteCheck& check, const std::string& dosName) {
  if (!check.written()) return false;
  auto stamp = s.con.fileStamp(dosName);
  return stamp && stamp->size > 0;
}

void seeResults(shell::Session& s, const std::string& resultFile) {
  const shell::Palette& p = s.pal();
  shell::drawDialogBox(s);
  s.colors(p.BLUE_FG, p.WHITE_BG);
  s.at(16, 24, "See Results in");
  s.at(17, 26, resultFile);
  s.con.delaySeconds(2);
  shell::waitContinue(s);
}

void panelMessage(shell::Session& s, const std::string& text) {
  files::filesFrame(s);
  files::panelText(s, 17, 4, s.pal().WHITE_FG, text);
  shell::waitContinueTop(s);
}

}  // namespace

void runTool(shell::Session& s, const Tool& tool) {
  const shell::Palette& p = s.pal();
  files::filesFrame(s);
  files::panelText(s, 14, 4, p.LIGHT_MAGENTA_FG, tool.title);
  files::panelText(s, 16, 4, p.LIGHT_RED, s.st.pathHint);
  s.colors(p.LIGHT_MAGENTA_FG, p.LIGHT_BLUE_BG);
  std::string input = files::ask(s, 18, 4, kInputPrompt);
  if (input.empty()) return;
  const std::string resultFile = s.st.defaultDrive + tool.resultName;
  std::string reference;
  std::vector<std::string> answers;
  bool answered = false;
  bool found = shell::checkFileThen(s, input, files::notFoundWide(), [&] {
    // The questions end at row 21, above the box's lower edge; five start on the blank row 17.
    const int questions = static_cast<int>(tool.settings.size()) + (tool.wantsReference ? 1 : 0);
    int row = std::min(18, 22 - questions);
    if (row < 18) shell::wipeListing(s, {17}, p.MAGENTA_FG, p.LIGHT_BLUE_BG, 76);
    shell::wipeListing(s, {18, 19, 20, 21}, p.MAGENTA_FG, p.LIGHT_BLUE_BG, 76);
    s.colors(p.LIGHT_MAGENTA_FG, p.LIGHT_BLUE_BG);
    if (tool.wantsReference) {
      reference = files::ask(s, row++, 4, "d:\\path\\filename.ext of reference: ");
      if (reference.empty()) return;
    }
    for (const Setting& setting : tool.settings) {
      answers.push_back(files::ask(s, row++, 4, setting.prompt));
      if (answers.size() == 1 && tool.wantsWords && answers[0].empty()) return;
    }
    answered = true;
    commandLine(tool, input, answers, reference, resultFile);  // a BadAnswer before anything runs
  });
  if (!found) {
    shell::waitContinueTop(s);
    return;
  }
  if (!answered) return;  // Enter alone at a required answer: back to the menu
  if (tool.wantsReference && !files::filesMatch(s.con, reference)) {
    panelMessage(s, "Reference not found -- Check Directory");
    return;
  }
  const std::string line =
      commandLine(tool, corpusToRead(s, input), answers, indexedName(s, reference), resultFile);
  files::WriteCheck check(s.con, resultFile);
  s.colors(p.GRAY_FG, p.LIGHT_MAGENTA_BG);
  s.run(line);
  if (!resultWritten(s, check, resultFile)) {  // KORPIX's message stays in view
    shell::waitContinueTop(s);
    return;
  }
  s.run("BROWZ " + resultFile);
  seeResults(s, resultFile);
}

const std::vector<Tool>& tools() {
  static const std::vector<Tool> kTools = {
      {"Sorted Concordance -- the lines of a word, sorted on the words around it",
       "/S",
       "CONCORD.TBL",
       true,
       false,
       {{"Word(s) -- word, word+word or @list file: ", joined},
        {"Sort on C, L1-L5, R1-R5 (Enter: R1+R2+R3): ", keys},
        {"Ignore upper/lower case? (Y/N): ", yesFolds}}},
      {"Collocates -- the words around a word, with MI, t, LL and logDice",
       "/C",
       "COLLOC.TBL",
       true,
       false,
       {{"Word: ", asIs},
        {"Window left/right (Enter: 5/5): ", window},
        {"Minimum frequency in the window (Enter: 1): ", minimum},
        {"Sort on LL, MI, T, DICE or F (Enter: LL): ", keys},
        {"Span-adjusted MI, t and LL? (Y/N): ", yesSpan}}},
      {"Clusters -- the sequences of 2 to 5 words within a sentence",
       "",
       "CLUSTER.TBL",
       false,
       false,
       {{"Words in a cluster, n or n-m (Enter: 3): ", lengths},
        {"Only clusters holding the word (Enter: all): ", asIs},
        {"Minimum frequency (Enter: 2): ", minimum}}},
      {"Keywords -- the words of a text against a reference",
       "/K",
       "KEYWORDS.TBL",
       false,
       true,
       {{"Minimum frequency (Enter: 1): ", minimum},
        {"Significance p (Enter: 0.05; 1 keeps all): ", probability},
        {"Sort on LL, DIFF, LR or F (Enter: LL): ", keys}}},
      {"Density Plot -- where words fall through a text",
       "/D",
       "DENSITY.GRF",
       true,
       false,
       {{"Word(s) -- word, word+word or @list file: ", joined},
        {"Parts for range, D and DP (Enter: 10; F: one a file): ", parts},
        {"Ignore upper/lower case? (Y/N): ", yesFolds}}},
      {"Vocabulary -- tokens, types, type/token ratios, hapax legomena",
       "/V",
       "VOCAB.TBL",
       false,
       false,
       {{"Ignore upper/lower case? (Y/N): ", yesFolds}}},
  };
  return kTools;
}

std::string commandLine(const Tool& tool, const std::string& input,
                        const std::vector<std::string>& answers, const std::string& reference,
                        const std::string& resultFile) {
  const std::string inputWord = console::fileWord(input);
  const std::string referenceWord = console::fileWord(reference);
  std::string line = "KORPIX";
  if (!tool.mode.empty()) line += " " + tool.mode;
  std::string words;
  for (size_t i = 0; i < answers.size() && i < tool.settings.size(); ++i) {
    std::string part = tool.settings[i].toSwitches(answers[i]);
    if (part.empty()) continue;
    if (tool.settings[i].toSwitches == asIs || tool.settings[i].toSwitches == joined)
      words = part;
    else
      line += " " + part;
  }
  if (!words.empty()) line += " " + words;
  line += " " + inputWord;
  if (!reference.empty()) line += " " + referenceWord;
  return line + " >" + resultFile;
}

}  // namespace corpus
