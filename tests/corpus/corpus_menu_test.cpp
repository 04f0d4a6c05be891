// The corpus menu (F6): its screen in both colour sets, the way back, the KORPIX command line
// each tool builds from its answers, and real runs through the command processor: a result on
// the default drive shown in the pager, and a failure that leaves no result file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "corpus/corpus.h"
#include "files/session.h"

namespace {

using filestest::feed;
using filestest::landing;
using filestest::TempDrive;
using filestest::toolLines;

// Runs QUARLEX with its menus wired, the monitor answer, F6 and then the items.
void inCorpusMenu(qxtest::Harness& h, const std::vector<std::string>& items,
                  const std::string& monitor = "y") {
  // The menus are wired and the keys queued before runProgram, which then works through them. An
  // empty item list stops at the corpus menu itself.
  app::wireMenus(h.s);
  h.term.keys({monitor, platform::keys::F(6)});
  feed(h, items);
  h.runProgram();
}

// Recognises the corpus menu by its title on row 22 and leaves any other screen to the shared
// landing helper.
std::string menuLanding(const qxtest::Harness& h) {
  if (h.text(22, 33, 11) == "Corpus Menu") return "corpus menu";
  return landing(h);
}

TEST(CorpusMenu, F6ShowsTheMenuInTheFileMenusBuildAndColoursInBothSets) {
  for (const char* monitor : {"y", "n"}) {
    // The file menu is brought up in a second harness with the same monitor answer and serves as
    // the reference, so the frame is compared with a live screen and not with stored text.
    qxtest::Harness h, fileMenu;
    inCorpusMenu(h, {}, monitor);
    app::wireMenus(fileMenu.s);
    fileMenu.term.keys({monitor, "2"});
    fileMenu.runProgram();
    EXPECT_EQ(menuLanding(h), "corpus menu") << monitor;
    EXPECT_EQ(h.text(16, 12, 21), "1. Sorted Concordance");
    EXPECT_EQ(h.text(17, 44, 13), "6. Vocabulary");
    EXPECT_EQ(h.text(20, 30, 12), "9. Main Menu");
    EXPECT_EQ(h.text(11, 5, 20), "QUARLEX Corpus Tools");
    // These rows must match the file menu in full. Rows with wording of their own, such as 11, 16
    // and 22, are left out here and compared by colour at sample cells below.
    for (int r : {1, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 15, 21})
      EXPECT_EQ(h.row(r), fileMenu.row(r)) << monitor << " row " << r;
    for (auto [r, c] : {std::pair{16, 12}, {14, 31}, {22, 40}, {11, 5}, {2, 30}}) {
      EXPECT_EQ(h.cell(r, c).fg, fileMenu.cell(r, c).fg) << monitor << " " << r << "," << c;
      EXPECT_EQ(h.cell(r, c).bg, fileMenu.cell(r, c).bg) << monitor << " " << r << "," << c;
    }
  }
}

TEST(CorpusMenu, EscAndNineGoBackOtherKeysBeep) {
  for (const std::string& key : {std::string("\x1b"), std::string("9")}) {
    qxtest::Harness h;
    inCorpusMenu(h, {key});
    EXPECT_EQ(menuLanding(h), "main menu");
  }
  qxtest::Harness h;
  // Neither key is a choice on this menu, so each one beeps and the menu stays, giving two beeps.
  inCorpusMenu(h, {"7", "x"});
  EXPECT_EQ(menuLanding(h), "corpus menu");
  EXPECT_EQ(h.term.beeps, 2);
}

// The corpus menu is a hub as the file menu is: F5 comes back to it, other function keys end
// in the main menu.
TEST(CorpusMenu, F5ComesBackToTheCorpusMenu) {
  for (const auto& [key, landsIn] : {std::pair{platform::keys::F(5), "corpus menu"},
                                     std::pair{platform::keys::F(2), "main menu"}}) {
    qxtest::Harness h;
    app::wireMenus(h.s);
    h.term.keys({"y", platform::keys::F(6)});
    h.term.pause(5);
    h.term.keys({key, "x", " ", "x"});
    h.runProgram();
    EXPECT_EQ(menuLanding(h), landsIn) << int(key[1]);
  }
}

// runProgram gives false when the keys run out with a menu still showing, and true once F10 has
// been confirmed with "y".
TEST(CorpusMenu, F6WorksFromTheFileMenuAndF10FromTheCorpusMenu) {
  qxtest::Harness h;
  app::wireMenus(h.s);
  h.term.keys({"y", "2"});
  h.term.pause(5);
  h.term.keys({platform::keys::F(6)});
  EXPECT_FALSE(h.runProgram());
  EXPECT_EQ(menuLanding(h), "corpus menu");

  qxtest::Harness q;
  app::wireMenus(q.s);
  q.term.keys({"y", platform::keys::F(6)});
  q.term.pause(5);
  q.term.keys({platform::keys::F(10), "y"});
  EXPECT_TRUE(q.runProgram());
}

// One dialogue and the command lines it must produce. The first item picks the tool and the items
// starting with "=" answer its questions in order; a bare "=" is an empty answer. Empty lines mean
// that no command may run at all.
struct LineCase {
  const char* name;
  std::string defaultDrive;
  std::vector<std::string> items;  // after F6
  std::vector<std::string> lines;
};

const LineCase kCases[] = {
    {"concordance",
     "",
     {"1", "=b:in.txt", "=mercy", "=", "="},
     {"KORPIX /S mercy b:in.txt >CONCORD.TBL"}},
    {"concordance, keys and case",
     "B:",
     {"1", "=b:in.txt", "=mercy+grace", "=L1+C", "=y"},
     {"KORPIX /S /O:L1,C /I mercy,grace b:in.txt >B:CONCORD.TBL"}},
    {"concordance, a quoted answer keeps its commas",
     "",
     {"1", "=b:in.txt", "=\"mercy,grace\"", "=", "="},
     {"KORPIX /S mercy,grace b:in.txt >CONCORD.TBL"}},
    {"concordance, list file",
     "",
     {"1", "=b:in.txt", "=@b:words.lst", "=", "=n"},
     {"KORPIX /S @b:words.lst b:in.txt >CONCORD.TBL"}},
    {"collocates, defaults",
     "",
     {"2", "=b:in.txt", "=mercy", "=", "=", "=", "="},
     {"KORPIX /C mercy b:in.txt >COLLOC.TBL"}},
    {"collocates, span-adjusted",
     "",
     {"2", "=b:in.txt", "=mercy", "=", "=", "=", "=y"},
     {"KORPIX /C /SPAN mercy b:in.txt >COLLOC.TBL"}},
    {"collocates, settings",
     "",
     {"2", "=b:in.txt", "=mercy", "=3/2", "=4", "=MI", "=N"},
     {"KORPIX /C /L:3 /R:2 /M:4 /O:MI mercy b:in.txt >COLLOC.TBL"}},
    {"collocates, one window for both sides",
     "",
     {"2", "=b:in.txt", "=mercy", "=4", "=", "=", "="},
     {"KORPIX /C /L:4 /R:4 mercy b:in.txt >COLLOC.TBL"}},
    {"clusters",
     "",
     {"3", "=b:in.txt", "=2-4", "=", "=5"},
     {"KORPIX /N:2-4 /M:5 b:in.txt >CLUSTER.TBL"}},
    {"clusters holding a word",
     "",
     {"3", "=b:in.txt", "=", "=mercy", "="},
     {"KORPIX /N mercy b:in.txt >CLUSTER.TBL"}},
    {"keywords",
     "",
     {"4", "=b:in.txt", "=b:A.TXT", "=", "=0.01", "="},
     {"KORPIX /K /P:0.01 b:in.txt b:A.TXT >KEYWORDS.TBL"}},
    {"density",
     "",
     {"5", "=b:in.txt", "=mercy+grace", "=20", "=n"},
     {"KORPIX /D /G:20 mercy,grace b:in.txt >DENSITY.GRF"}},
    {"vocabulary, case-blind", "", {"6", "=b:in.txt", "=Y"}, {"KORPIX /V /I b:in.txt >VOCAB.TBL"}},
    {"empty input file", "", {"2", "="}, {}},
    {"empty word", "", {"2", "=b:in.txt", "="}, {}},
    {"missing input file", "", {"2", "=b:gone.txt"}, {}},
    {"missing reference", "", {"4", "=b:in.txt", "=b:gone.txt", "=", "=", "="}, {}},
};

TEST(CorpusTools, CommandLines) {
  for (const LineCase& c : kCases) {
    // Drive and harness are new for each case, so neither files nor recorded lines carry over into
    // the next one.
    TempDrive drive;
    qxtest::Harness h;
    // Must be set before the menu runs, since the tool puts it into the name of the result file.
    h.s.st.defaultDrive = c.defaultDrive;
    inCorpusMenu(h, c.items);
    EXPECT_EQ(toolLines(h), c.lines) << c.name;
  }
}

// Five questions (the collocates') start a row higher, so the last stays inside the box.
TEST(CorpusTools, EveryQuestionInsideTheBox) {
  TempDrive drive;
  qxtest::Harness h, four;
  inCorpusMenu(h, {"2", "=b:in.txt", "=mercy", "=", "=", "=", "=y"});
  inCorpusMenu(four, {"4", "=b:in.txt", "=b:in.txt", "=", "=", "="});
  ASSERT_FALSE(h.runner.screensAtRun.empty());
  ASSERT_FALSE(four.runner.screensAtRun.empty());
  auto text = [](const platform::Screen& screen, int row, int col, int n) {
    std::string t;
    for (int c = col; c < col + n; ++c) t += static_cast<char>(screen.at(row, c).ch);
    return t;
  };
  const platform::Screen& atRun = h.runner.screensAtRun.back();
  EXPECT_EQ(text(atRun, 17, 4, 6), "Word: ");
  EXPECT_EQ(text(atRun, 21, 4, 14), "Span-adjusted ");
  EXPECT_EQ(atRun.at(22, 4).ch, four.runner.screensAtRun.back().at(22, 4).ch);  // the lower edge
  EXPECT_EQ(text(four.runner.screensAtRun.back(), 18, 4, 10), "d:\\path\\fi");  // four start on 18
}

// Reads bytes without line end translation. A file that can't be opened gives an empty string, so
// a test for absence has to ask the file system instead.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the menu's command lines for real on a small text. If the command processor can't be
// executed, SetUp skips the test instead of failing it.
struct RealRuns : ::testing::Test {
  TempDrive drive;
  void SetUp() override {
    if (access(filestest::kDoscmd.c_str(), X_OK) != 0) GTEST_SKIP() << "doscmd is not built";
    drive.write("text.txt", "The cat sat. The cat ran! A dog sat on the mat.\r\n");
  }
  // Runs the items with every KORPIX line taking effect; the pager is only recorded.
  std::vector<std::string> run(const std::vector<std::string>& items) {
    qxtest::Harness h;
    // Only lines that begin with KORPIX are carried out. The BROWZ line that opens the pager has
    // no effect here but still shows up in toolLines, where the tests look for it.
    h.runner.output = [](const std::string& line, platform::Screen&) {
      if (line.rfind("KORPIX", 0) == 0) filestest::runDoscmd(line);
    };
    inCorpusMenu(h, items);
    return toolLines(h);
  }
};

TEST_F(RealRuns, AResultIsWrittenToTheDefaultDriveAndPaged) {
  auto lines = run({"2", "=b:text.txt", "=cat", "=1", "=", "=", "="});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "BROWZ COLLOC.TBL");
  std::string result = slurp(drive.dir / "COLLOC.TBL");
  EXPECT_NE(result.find("Collocates of cat"), std::string::npos) << result;
  EXPECT_NE(result.find("\nThe "), std::string::npos) << result;
}

TEST_F(RealRuns, AFailureLeavesTheEarlierResultAsItWas) {
  drive.write("COLLOC.TBL", "an earlier result\r\n");
  auto lines = run({"2", "=b:text.txt", "=zebra", "=", "=", "=", "="});
  EXPECT_EQ(lines.size(), 1u);  // no pager
  EXPECT_EQ(slurp(drive.dir / "COLLOC.TBL"), "an earlier result\r\n");
  lines = run({"2", "=b:text.txt", "=cat", "=21", "=", "=", "="});  // a window out of range
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(slurp(drive.dir / "COLLOC.TBL"), "an earlier result\r\n");
}

TEST_F(RealRuns, AFailureLeavesNoResultFile) {
  auto lines = run({"2", "=b:text.txt", "=zebra", "=", "=", "=", "="});
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(drive.dir / "COLLOC.TBL"));
}

}  // namespace

// The index offered for a corpus of a megabyte or more, and handed to the tools in its place.
struct IndexedRuns : ::testing::Test {
  TempDrive drive;
  std::function<void(const std::string&)> afterLine = [](const std::string&) {};
  void SetUp() override {
    if (access(filestest::kDoscmd.c_str(), X_OK) != 0) GTEST_SKIP() << "doscmd is not built";
    std::string text;
    while (text.size() < corpus::kIndexFrom)
      text += "The cat sat. The cat ran! A dog sat on the mat with mercy.\r\n";
    text.resize(corpus::kIndexFrom);  // a megabyte exactly is large enough
    drive.write("big.txt", text);
  }
  // Runs the items with every KORPIX line taking effect (afterLine called after each line); the
  // session, to look at what it keeps.
  std::vector<std::string> run(qxtest::Harness& h, const std::vector<std::string>& items) {
    h.runner.output = [this](const std::string& line, platform::Screen&) {
      if (line.rfind("KORPIX", 0) == 0) filestest::runDoscmd(line);
      afterLine(line);
    };
    inCorpusMenu(h, items);
    return toolLines(h);
  }
  std::vector<std::string> run(const std::vector<std::string>& items) {
    qxtest::Harness h;
    return run(h, items);
  }
};

TEST_F(IndexedRuns, AskedOnceTheIndexAnswersEveryToolAfterwardsAndF5NamesIt) {
  qxtest::Harness h;
  auto lines = run(
      h, {"6", "=b:big.txt", "=", "y", "x",         "2",          "=b:big.txt", "=cat", "=", "=",
          "=", "=",          "x", "4", "=b:in.txt", "=b:big.txt", "=",          "=1",   "=", "x"});
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "KORPIX /X b:big.txt >BIG.KIX", "KORPIX /V BIG.KIX >VOCAB.TBL",
                       "BROWZ VOCAB.TBL", "KORPIX /C cat BIG.KIX >COLLOC.TBL", "BROWZ COLLOC.TBL",
                       "KORPIX /K /P:1 b:in.txt BIG.KIX >KEYWORDS.TBL", "BROWZ KEYWORDS.TBL"}));
  EXPECT_EQ(h.s.corpusResults.back(), "BIG.KIX");
  // Each list is the one the text gives.
  std::string fromIndex = slurp(drive.dir / "VOCAB.TBL");
  filestest::runDoscmd("KORPIX /V b:big.txt >VOCAB.TBL");
  EXPECT_EQ(fromIndex, slurp(drive.dir / "VOCAB.TBL"));
  EXPECT_NE(fromIndex.find("Vocabulary of b:big.txt"), std::string::npos) << fromIndex;
}

TEST_F(IndexedRuns, TheQuestionShowsTheCorpusItsSizeTheTimeAndTheIndexName) {
  qxtest::Harness h;
  h.s.st.defaultDrive = "B:";
  run(h, {"6", "=b:big.txt", "="});
  EXPECT_EQ(h.text(14, 18, 16), "b:big.txt (1 MB)");
  EXPECT_EQ(h.text(16, 18, 15), "once. It takes ");
  EXPECT_EQ(h.text(17, 18, 16), "into B:BIG.KIX. ");
  EXPECT_EQ(h.text(19, 18, 24), "Index this corpus? (Y/N)");
}

TEST_F(IndexedRuns, NoReadsTheTextAndIsNotAskedAgain) {
  // (A question asked again would take the last y as its answer.)
  auto lines = run({"6", "=b:big.txt", "=", "n", "x", "6", "=b:big.txt", "=", "y"});
  EXPECT_EQ(lines, (std::vector<std::string>{"KORPIX /V b:big.txt >VOCAB.TBL", "BROWZ VOCAB.TBL",
                                             "KORPIX /V b:big.txt >VOCAB.TBL", "BROWZ VOCAB.TBL"}));
  EXPECT_FALSE(std::filesystem::exists(drive.dir / "BIG.KIX"));
}

// A corpus changed after its index was made is offered a new one: yes builds it again, no reads
// the text from then on. A new run of QUARLEX asks again.
TEST_F(IndexedRuns, AChangedCorpusIsOfferedANewIndex) {
  int changes = 0;  // the corpus grows once, after the first list of a run
  afterLine = [&](const std::string& line) {
    if (line == "BROWZ VOCAB.TBL" && changes++ == 0)
      drive.write("big.txt", slurp(drive.dir / "big.txt") + "Zebra.\n");
  };
  const std::vector<std::string> indexedTwice{
      "KORPIX /X b:big.txt >BIG.KIX", "KORPIX /V BIG.KIX >VOCAB.TBL", "BROWZ VOCAB.TBL",
      "KORPIX /X b:big.txt >BIG.KIX", "KORPIX /V BIG.KIX >VOCAB.TBL", "BROWZ VOCAB.TBL"};
  qxtest::Harness h;
  run(h, {"6", "=b:big.txt", "=", "y", "x", "6", "=b:big.txt", "="});
  EXPECT_EQ(h.text(15, 18, 32), "has changed since it was indexed");
  EXPECT_EQ(h.text(19, 18, 21), "Index it again? (Y/N)");

  changes = 0;
  EXPECT_EQ(run({"6", "=b:big.txt", "=", "y", "x", "6", "=b:big.txt", "=", "y", "x"}),
            indexedTwice);
  std::string fromIndex = slurp(drive.dir / "VOCAB.TBL");  // the new index has the new words
  filestest::runDoscmd("KORPIX /V b:big.txt >VOCAB.TBL");
  EXPECT_EQ(fromIndex, slurp(drive.dir / "VOCAB.TBL"));

  changes = 0;
  EXPECT_EQ(run({"6", "=b:big.txt", "=", "y", "x", "6", "=b:big.txt", "=", "n", "x", "6",
                 "=b:big.txt", "=", "x"}),
            (std::vector<std::string>{"KORPIX /X b:big.txt >BIG.KIX",
                                      "KORPIX /V BIG.KIX >VOCAB.TBL", "BROWZ VOCAB.TBL",
                                      "KORPIX /V b:big.txt >VOCAB.TBL", "BROWZ VOCAB.TBL",
                                      "KORPIX /V b:big.txt >VOCAB.TBL", "BROWZ VOCAB.TBL"}));
}

// A change that keeps the corpus's size is a change too: its time is new.
TEST_F(IndexedRuns, ACorpusChangedToTheSameSizeIsOfferedANewIndex) {
  afterLine = [&](const std::string& line) {
    if (line != "BROWZ VOCAB.TBL") return;
    std::string text = slurp(drive.dir / "big.txt");
    text[4] = 'b';  // "The bat sat."
    drive.write("big.txt", text);
  };
  qxtest::Harness h;
  run(h, {"6", "=b:big.txt", "=", "y", "x", "6", "=b:big.txt", "="});
  EXPECT_EQ(h.text(15, 18, 32), "has changed since it was indexed");
}

// An index removed or written over by something else is offered again as a new one; a build
// that wrote nothing leaves its message in view and the tool reads the text.
TEST_F(IndexedRuns, AnIndexGoneOrNeverMadeIsNotUsed) {
  for (const char* after : {"", "another file"}) {
    afterLine = [&](const std::string& line) {
      if (line != "BROWZ VOCAB.TBL") return;
      std::filesystem::remove(drive.dir / "BIG.KIX");
      if (*after) drive.write("BIG.KIX", after);
    };
    auto lines = run({"6", "=b:big.txt", "=", "y", "x", "6", "=b:big.txt", "=", "n", "x"});
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "KORPIX /X b:big.txt >BIG.KIX", "KORPIX /V BIG.KIX >VOCAB.TBL",
                         "BROWZ VOCAB.TBL", "KORPIX /V b:big.txt >VOCAB.TBL", "BROWZ VOCAB.TBL"}))
        << after;
  }

  qxtest::Harness h;  // KORPIX lines recorded only: no index is written
  inCorpusMenu(h, {"6", "=b:big.txt", "=", "y", "x", "x", "6", "=b:big.txt", "=", "x"});
  EXPECT_EQ(toolLines(h), (std::vector<std::string>{"KORPIX /X b:big.txt >BIG.KIX",
                                                    "KORPIX /V b:big.txt >VOCAB.TBL",
                                                    "KORPIX /V b:big.txt >VOCAB.TBL"}));
  EXPECT_EQ(h.s.corpusResults.size(), corpus::tools().size());
}
