// KORPIX's command line: one mode switch, its settings, the search words, the file names.
#include "kit/korpix/korpix.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#include "dosfs/dosfs.h"
#include "kit/common/text.h"
#include "kit/korpix/corpus.h"
#include "kit/korpix/index.h"
#include "kit/korpix/pattern.h"
#include "kit/korpix/query.h"
#include "kit/korpix/word_lists.h"
#include "kit/ordna/ordna.h"

namespace korpix {

const kit::ToolInfo kInfo = {
    "korpix", "concordances, collocates, clusters, keywords, density, vocabulary",
    "Usage: KORPIX /S query [/O:keys] [/NEAR:word:n] [/M:size] [/I] [/T] file\n"
    "                                                     sorted concordance\n"
    "       KORPIX /C word [/L:n] [/R:n] [/M:n] [/O:score] [/SPAN] [/NEAR:word:n]\n"
    "              [/I] [/T] file                         collocates\n"
    "       KORPIX /N[:n[-m]] [word] [/M:n] [/I] [/T] file  clusters of n to m words\n"
    "       KORPIX /N phrase [/M:n] [/I] [/T] file        clusters a phrase makes\n"
    "       KORPIX /K [/M:n] [/P:p] [/O:score] [/I] [/T] file reference   keywords\n"
    "       KORPIX /D words [/G:n] [/NEAR:word:n] [/I] [/T] file  density plot\n"
    "       KORPIX /V [/W [/G:n]] [/I] [/T] file  vocabulary (/W: a word list)\n"
    "       KORPIX /X [/M:size] corpus > NAME.KIX         index the corpus\n"
    "       KORPIX QX                                     sign on\n"
    "words    a word, words joined by commas (mercy,grace) or @LIST (a word a line);\n"
    "         a word may be a pattern (colo*r: * any characters, ? one) or /regex/\n"
    "         (whole words); titles name the words a pattern matched\n"
    "query    words, and phrases \"in * of\" (* one open word, ** 0-3 words; not\n"
    "         across a sentence end)\n"
    "/NEAR:word:n  only hits with the word (or pattern) within n words (1-20), in\n"
    "         the same sentence (/S, /C and /D)\n"
    "/O:keys  concordance sort keys: up to three of C (the hit), L1-L5, R1-R5 (the\n"
    "         words left or right of it), as /O:R1,R2,R3 (the default)\n"
    "/L:n /R:n  words of the window left and right of the word (0-20, default 5)\n"
    "/M:n     minimum frequency (collocates 1, clusters 2, keywords 1)\n"
    "/O:score collocates: LL (default), MI, T, DICE, F; keywords: LL, DIFF, LR, F\n"
    "/SPAN    collocates' MI, t and LL span-adjusted: expected = the tokens of the\n"
    "         node's windows (each once) x f(collocate) / N, about (L+R) f(node)\n"
    "         f(collocate) / N; without it expected = f(node) f(collocate) / N\n"
    "/N:n-m   cluster lengths from 2 to 5 (default 3)\n"
    "/P:p     keywords whose log-likelihood has p at most p (default 0.05)\n"
    "/G:n     parts for range, Juilland's D and Gries's DP (2-1000, default 10),\n"
    "         none holding words of two files; /G:F a part a file\n"
    "/W       with /V: every word with its count, files, range and DP\n"
    "/LEMMA:list  each form counted as its headword in every list, a search for\n"
    "         the headword finding every form (a line: be -> am, are, is)\n"
    "/STOP:list  the list's words left out of /V, /N, /C and /K (a word a line;\n"
    "         share/quarlex/STOPWORD.TXT is a small English one)\n"
    "/I       upper and lower case make one word\n"
    "/T       tab-separated values with a header line\n"
    "The reference is a text or a frequency list made by RANKIX /F. A name with\n"
    "wildcards reads the matching files as one corpus. Results go to standard\n"
    "output.\n"
    "/X writes the index of the corpus (a file, or a name with wildcards) to\n"
    "standard output, in about /M:size of memory (K, M or G; default 1G). Name the\n"
    "index in place of the corpus (KORPIX /S word NAME.KIX) and every list comes\n"
    "from it, as from the text; when the corpus has changed since, KORPIX says so\n"
    "and reads the text; KORPIX /X again over the same name makes the index anew.\n"
    "Exit status: 0 done, 1 a file could not be read or nothing was found, 2 a usage\n"
    "error.\n",
    kit::wordRuleHelp};

namespace {

// "L:5" -> ("L", "5").
std::pair<std::string, std::string> splitSwitch(const std::string& sw) {
  size_t colon = sw.find(':');
  if (colon == std::string::npos) return {sw, ""};
  return {sw.substr(0, colon), sw.substr(colon + 1)};
}

long number(const std::string& name, const std::string& value, long lo, long hi) {
  long n = 0;
  auto r = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size() || n < lo ||
      n > hi)
    kit::usageError("/" + name + " needs a number from " + std::to_string(lo) + " to " +
                    std::to_string(hi));
  return n;
}

}  // namespace

namespace {

// The switches KORPIX knows, by name.
bool knownSwitch(const std::string& name) {
  static const char* const kNames[] = {"S",    "C", "N",    "K", "D",     "V",   "I",
                                       "T",    "L", "R",    "M", "G",     "O",   "P",
                                       "NEAR", "X", "SPAN", "W", "LEMMA", "STOP"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

// The command line as KORPIX reads it: like every tool's, but each switch keeps the case of its
// value (/NEAR:God:5), and an argument written /.../ that is not a group of KORPIX's switches is
// a regular expression, a word.
struct Line {
  std::vector<std::string> switches;  // name upper-cased, value as typed: "NEAR:God:5"
  std::vector<std::string> words;
};
Line readLine(const kit::Args& args, const std::vector<std::string>& raw) {
  Line line;
  bool over = false;
  for (const std::string& a : raw) {
    char* one[] = {const_cast<char*>("korpix"), const_cast<char*>(a.c_str()), nullptr};
    kit::Args single = kit::parseArgs(over ? 1 : 2, one);
    if (over || a == "--" || single.switches.empty()) {
      if (a == "--" && !over)
        over = true;
      else
        line.words.push_back(a);
      continue;
    }
    std::vector<std::string> group;
    bool known = true;
    // /NEAR:/regex/:n, /LEMMA:path and /STOP:path are one switch, whatever slashes they hold.
    bool whole = false;
    for (const char* name : {"NEAR", "LEMMA", "STOP"}) {
      const size_t n = std::strlen(name);
      if (a.size() > n + 1 && a[0] == '/' && a[n + 1] == ':' &&
          dosfs::upper(a.substr(1, n)) == name) {
        line.switches.push_back(name + a.substr(n + 1));
        whole = true;
        break;
      }
    }
    if (whole) continue;
    for (size_t i = 0; i < a.size();) {
      size_t j = a.find('/', i + 1);
      if (j == std::string::npos) j = a.size();
      std::string sw = a.substr(i + 1, j - i - 1);
      i = j;
      if (sw.empty()) continue;
      size_t colon = sw.find(':');
      std::string name = dosfs::upper(sw.substr(0, colon));
      known = known && knownSwitch(name);
      group.push_back(name + (colon == std::string::npos ? "" : sw.substr(colon)));
    }
    if (known) {
      line.switches.insert(line.switches.end(), group.begin(), group.end());
    } else if (isRegexWord(a)) {
      line.words.push_back(a);
    } else {
      for (const auto& sw : group)
        if (!knownSwitch(sw.substr(0, sw.find(':')))) kit::usageError("unknown switch /" + sw);
    }
  }
  (void)args;
  return line;
}

}  // namespace

int main(const kit::Args& args, const std::vector<std::string>& raw) {
  if (args.switches.empty() && args.words.size() == 1 && dosfs::upper(args.words[0]) == "QX") {
    kit::signOn(kInfo);
    return 0;
  }
  Line line = readLine(args, raw);
  Options o;
  int modes = 0;
  const bool indexing = args.has("X");
  const bool concording = args.has("S");  // /M is then a size, as for /X
  size_t memory = size_t{1} << 30;        // /X's
  std::string near;
  bool lengthsGiven = false;  // /N:n or /N:n-m
  std::string lemmaList, stopList;
  for (const auto& sw : line.switches) {
    auto [name, value] = splitSwitch(sw);
    auto noValue = [&] {
      if (!value.empty()) kit::usageError("/" + name + " takes no value");
    };
    if (name == "S") {
      noValue(), o.mode = Mode::Concordance, ++modes;
    } else if (name == "C") {
      noValue(), o.mode = Mode::Collocates, ++modes;
    } else if (name == "N") {
      o.mode = Mode::Clusters, ++modes;
      lengthsGiven = !value.empty();
      if (!value.empty()) {
        size_t dash = value.find('-');
        o.minLen = static_cast<int>(number(name, value.substr(0, dash), 2, 5));
        o.maxLen = dash == std::string::npos
                       ? o.minLen
                       : static_cast<int>(number(name, value.substr(dash + 1), o.minLen, 5));
      }
    } else if (name == "K") {
      noValue(), o.mode = Mode::Keywords, ++modes;
    } else if (name == "D") {
      noValue(), o.mode = Mode::Density, ++modes;
    } else if (name == "V") {
      noValue(), o.mode = Mode::Vocabulary, ++modes;
    } else if (name == "I") {
      noValue(), o.fold = true;
    } else if (name == "T") {
      noValue(), o.tsv = true;
    } else if (name == "SPAN") {
      noValue(), o.span = true;
    } else if (name == "W") {
      noValue(), o.wordList = true;
    } else if (name == "L") {
      o.left = static_cast<int>(number(name, value, 0, 20));
    } else if (name == "R") {
      o.right = static_cast<int>(number(name, value, 0, 20));
    } else if (name == "X") {
      noValue();
    } else if (name == "M" && (indexing || concording)) {
      memory = ordna::parseSize(value);
      if (memory < (64 << 20)) kit::usageError("/M:" + value + ": not a size of at least 64M");
      o.memory = memory;
    } else if (name == "M") {
      o.minFreq = static_cast<uint64_t>(number(name, value, 1, 1000000000));
    } else if (name == "G") {
      o.parts = dosfs::upper(value) == "F" ? 0 : static_cast<int>(number(name, value, 2, 1000));
    } else if (name == "O") {
      o.order = dosfs::upper(value);
    } else if (name == "NEAR") {
      near = value;
    } else if (name == "LEMMA" || name == "STOP") {
      if (value.empty()) kit::usageError("/" + name + " needs a list: /" + name + ":list");
      (name == "LEMMA" ? lemmaList : stopList) = value;
    } else if (name == "P") {
      char* end = nullptr;
      o.maxP = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0' || !(o.maxP > 0 && o.maxP <= 1))
        kit::usageError("/P needs a probability above 0 and at most 1");
    } else {
      kit::usageError("unknown switch /" + sw);
    }
  }
  if (indexing && modes) kit::usageError("/X makes the index: give no list with it");
  if (!indexing && modes != 1) kit::usageError("give one of /S, /C, /N, /K, /D and /V");
  if (o.span && o.mode != Mode::Collocates) kit::usageError("/SPAN goes with /C");
  if (o.wordList && o.mode != Mode::Vocabulary) kit::usageError("/W goes with /V");
  if (o.mode == Mode::Collocates && o.left + o.right == 0)
    kit::usageError("the window must hold at least one word");
  auto orderIn = [&](std::initializer_list<const char*> allowed) {
    if (o.order.empty()) return;
    for (const char* a : allowed)
      if (o.order == a) return;
    kit::usageError("/O:" + o.order + " is not one of the scores");
  };
  if (o.mode == Mode::Collocates) orderIn({"LL", "MI", "T", "DICE", "F"});
  if (o.mode == Mode::Keywords) orderIn({"LL", "DIFF", "LR", "F"});
  if (o.mode == Mode::Concordance && concordanceKeys(o.order).empty())
    kit::usageError("/O:" + o.order + ": the keys are up to three of C, L1-L5 and R1-R5");

  if (indexing && (!lemmaList.empty() || !stopList.empty()))
    kit::usageError("/X indexes the text as it is: give /LEMMA and /STOP with the lists");
  if (!stopList.empty() && (o.mode == Mode::Concordance || o.mode == Mode::Density))
    kit::usageError("/STOP goes with /V, /N, /C and /K");
  // The lemma list first: the stop list's words are compared as headwords.
  if (!lemmaList.empty()) o.lemmas = Lemmas::read(lemmaList, o.fold);
  if (!stopList.empty()) o.stop = readStopList(stopList, o);
  const auto& w = line.words;
  if (indexing) {
    if (w.size() != 1) kit::usageError("give the corpus to index");
    if (::isatty(1)) kit::usageError("redirect the index to a file (> NAME.KIX)");
    Corpus text = openCorpus(w[0]);
    for (size_t i = 0; i < text.fds.size(); ++i) {  // an index is not a text to index
      char head[sizeof kix::kMagic] = {};
      if (::pread(text.fds[i], head, sizeof head, 0) == sizeof head &&
          std::equal(head, head + sizeof head, kix::kMagic))
        throw kit::Failure(text.names[i], "is a corpus index already; index its corpus", 2);
    }
    buildIndex(text, memory, 1);
    return 0;
  }
  bool wantsWords =
      o.mode == Mode::Concordance || o.mode == Mode::Collocates || o.mode == Mode::Density;
  size_t at = 0;
  const bool nearAllowed =
      o.mode == Mode::Concordance || o.mode == Mode::Collocates || o.mode == Mode::Density;
  if (!near.empty() && !nearAllowed) kit::usageError("/NEAR goes with /S, /C and /D");
  if (wantsWords || (o.mode == Mode::Clusters && w.size() == 2)) {
    if (w.empty()) kit::usageError("no search word given");
    // Phrases are for the concordance and the clusters; the other lists take words.
    const bool phrases = o.mode == Mode::Concordance || o.mode == Mode::Clusters;
    auto q = std::make_shared<Query>(Query::parse(w[0], o, !phrases));
    if (!near.empty()) {
      size_t colon = near.rfind(':');
      if (colon == std::string::npos || colon == 0)
        kit::usageError("/NEAR needs a word and a distance: /NEAR:word:n");
      q->setNear(near.substr(0, colon),
                 static_cast<int>(number("NEAR", near.substr(colon + 1), 1, 20)), o);
    }
    if ((o.mode == Mode::Collocates || o.mode == Mode::Clusters) && q->typed().size() != 1 &&
        q->wordsOnly())
      kit::usageError("give one word");
    if (o.mode == Mode::Clusters && !q->wordsOnly() && !q->singles.empty())
      kit::usageError("give /N one word or phrases, not both");
    if (o.mode == Mode::Clusters && !q->wordsOnly() && lengthsGiven)
      kit::usageError("a phrase sets the length of its clusters: give /N without n");
    if (o.span && !q->plainWordsOnly())
      kit::usageError("/SPAN takes a plain word, without a pattern or /NEAR");
    // A plain word as the lists compare it, a pattern as typed.
    o.words.clear();
    if (q->wordsOnly() && o.mode != Mode::Concordance)
      for (const auto& p : q->singles) o.words.push_back(p.plain() ? p.word() : p.typed());
    else
      o.words = q->typed();
    o.query = q;
    at = 1;
  }
  if (o.mode == Mode::Keywords) {
    if (w.size() != 2) kit::usageError("give the text and the reference");
    Corpus text, ref;
    if (answerIndexed(o, w[0], text, &w[1], &ref, kit::stdoutSink())) return 0;
    keywords(text, ref, o, kit::stdoutSink());
    return 0;
  }
  if (w.size() > at + 1) kit::usageError("one file name expected");
  Corpus text;
  const std::string name = w.size() > at ? w[at] : "-";
  if (answerIndexed(o, name, text, nullptr, nullptr, kit::stdoutSink())) return 0;
  switch (o.mode) {
    case Mode::Concordance:
      concordance(text, o, kit::stdoutSink());
      break;
    case Mode::Collocates:
      collocates(text, o, kit::stdoutSink());
      break;
    case Mode::Clusters:
      clusters(text, o, kit::stdoutSink());
      break;
    case Mode::Density:
      density(text, o, kit::stdoutSink());
      break;
    default:
      vocabulary(text, o, kit::stdoutSink());
  }
  return 0;
}

}  // namespace korpix
