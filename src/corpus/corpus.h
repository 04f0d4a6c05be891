// The corpus menu (F6): the sorted concordance, collocates, clusters, keywords, the density plot
// and the vocabulary of a text, each run by KORPIX through the command processor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/session.h"

namespace corpus {

void CorpusMenu(shell::Session& s);

// What one of the menu's tools asks and runs.
struct Setting {
  std::string prompt;
  std::string (*toSwitches)(const std::string& answer);  // "" when left at its default
};
struct Tool {
  std::string title;
  std::string mode;        // KORPIX's mode switch
  std::string resultName;  // the file written on the default drive
  bool wantsWords;         // the first setting is the search word(s), which may not be empty
  bool wantsReference;     // keywords: a second file, checked like the first
  std::vector<Setting> settings;
};
const std::vector<Tool>& tools();  // choices 1-6

// Asks for a tool's file names and settings, runs its command line and shows the result: in
// the pager, then named on the "See Results in" screen. A command that wrote nothing leaves
// its message in view.
void runTool(shell::Session& s, const Tool& tool);

// The name a tool reads the corpus by: the index this run made of it while the corpus is as it
// was then, else the corpus itself. A corpus of kIndexFrom bytes or more is offered an index
// once (built by KORPIX /X into NAME.KIX on the default drive, which F5 then names), and offered
// a new one when it has changed since.
inline constexpr uint64_t kIndexFrom = 1 << 20;
std::string corpusToRead(shell::Session& s, const std::string& input);
// A reference's name: its index when this run made one that is current; never asks.
std::string indexedName(shell::Session& s, const std::string& name);

// The command line a tool runs for its answers (input file, then each setting's answer, the
// reference last when it takes one), each passed as data; throws console::BadAnswer for an
// answer that cannot be.
std::string commandLine(const Tool& tool, const std::string& input,
                        const std::vector<std::string>& answers, const std::string& reference,
                        const std::string& resultFile);

}  // namespace corpus
