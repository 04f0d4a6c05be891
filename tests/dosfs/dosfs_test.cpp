// Tests of the DOS file layer: drives, path resolution, wildcards, short names and cells.
#include "dosfs/dosfs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "dosfs/shortname.h"

namespace fs = std::filesystem;
using namespace dosfs;

namespace {

// A scratch directory set up as drive A: (and the current drive) for one test.
class DosfsDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dosfs-test-XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("QUARLEX_DRIVE_A", root_.c_str(), 1);
    setenv("QUARLEX_CURRENT_DRIVE", "A", 1);
    unsetenv("QUARLEX_DRIVE_B");
  }
  void TearDown() override {
    unsetenv("QUARLEX_DRIVE_A");
    unsetenv("QUARLEX_CURRENT_DRIVE");
    fs::remove_all(root_);
  }
  void touch(const std::string& rel, const std::string& text = "x") {
    fs::create_directories(fs::path(root_ + "/" + rel).parent_path());
    std::ofstream(root_ + "/" + rel) << text;
  }
  // Each entry's short name in the drive's root, by host name.
  std::map<std::string, std::string> aliasesIn() const {
    std::map<std::string, std::string> out;
    for (const Entry& e : listDirectory(root_)) out[e.hostName] = e.shortName;
    return out;
  }
  std::string root_;
};

TEST(DosfsWildcard, MatchesNameAndExtensionSeparately) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "NOVEL.TXT", true},
      {"*.*", "README", true},
      {"*.TXT", "novel.txt", true},
      {"*.TXT", "novel.doc", false},
      {"NOVEL.*", "Novel.Txt", true},
      {"*.", "README", true},
      {"*.", "READ.ME", false},
      {"*", "README", true},
      {"*", "READ.ME", false},
      {"A?.TXT", "A.TXT", true},
      {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "ABC.TXT", false},
      {"A*B.TXT", "AXYZ.TXT", true},
      {"*X.*", "FOO.BAR", true},
      {"????????.???", "X", true},
      {"N?VEL.TXT", "novel.txt", true},
      {"chapter one.txt", "Chapter One.TXT", true},
  };
  for (auto& c : cases)
    EXPECT_EQ(matchWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(DosfsShortName, ValidNamesStayAndLongNamesGetHashedAliases) {
  struct {
    const char* host;
    const char* shortName;  // "~" stands for the alias's three hash characters
  } cases[] = {
      {"novel.txt", "NOVEL.TXT"},      {"README", "README"},         {"thisisatest", "THIS~"},
      {"alain.knaff", "ALAI~.KNA"},    {"hot+cold", "HOT_~"},        {"prn.txt", "PRN~.TXT"},
      {"my file.txt", "MYFI~.TXT"},    {"a.b.c", "AB~.C"},           {"café.txt", "CAFE~.TXT"},
      {"Ärger über.txt", "ARGE~.TXT"}, {"caf\x82.txt", "CAF_~.TXT"}, {"日本.txt", "__~.TXT"},
  };
  for (auto& c : cases) {
    std::string want = c.shortName;
    if (auto exact = exactShortName(c.host)) {
      EXPECT_EQ(*exact, want) << c.host;
      continue;
    }
    std::set<std::string> taken;
    std::string got = shortNameFor(c.host, taken);
    size_t tilde = want.find('~');
    EXPECT_EQ(got.substr(0, tilde + 1), want.substr(0, tilde + 1)) << c.host;
    EXPECT_EQ(got.substr(tilde + 4), want.substr(tilde + 1)) << c.host;
    EXPECT_EQ(got.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_~."), std::string::npos);
  }
}

TEST(DosfsShortName, AliasesSpreadSequentialNames) {
  // 100 names differing in a number: about 0.1 pairs meet in 46,656 values by chance.
  std::map<std::string, int> seen;
  int pairs = 0;
  for (int i = 1; i <= 100; ++i)
    pairs += seen[aliasCandidate("Chapter " + std::to_string(i) + ".txt", 0)]++;
  EXPECT_LE(pairs, 1);
  // Later candidates have fewer letters and more digits, and stay valid 8.3 names.
  EXPECT_EQ(aliasCandidate("Chapter One.txt", 1).substr(0, 4), "CHA~");
  EXPECT_EQ(aliasCandidate("Chapter One.txt", 3).substr(0, 3), "CH~");
  EXPECT_EQ(aliasCandidate("Chapter One.txt", 9).substr(0, 2), "C~");
  EXPECT_EQ(aliasCandidate("Chapter One.txt", 9).size(), 12u);
  EXPECT_NE(aliasCandidate("Chapter One.txt", 5), aliasCandidate("Chapter One.txt", 6));
}

TEST(DosfsListingCell, EightDotThreeThenDirMark) {
  Entry file{"novel.txt", "NOVEL.TXT", false};
  Entry bare{"README", "README", false};
  Entry dir{"texts", "TEXTS", true};
  Entry dot{".", ".", true};
  EXPECT_EQ(listingCell(file), "NOVEL   .TXT      ");
  EXPECT_EQ(listingCell(bare), "README            ");
  EXPECT_EQ(listingCell(dir), "TEXTS       <DIR> ");
  EXPECT_EQ(listingCell(dot), ".           <DIR> ");
  EXPECT_EQ(listingCell(file).size(), 18u);
}

TEST(DosfsParsePath, DriveDirsAndName) {
  DosPath p = parsePath("a:\\texts/old\\NOVEL.TXT");
  EXPECT_EQ(p.drive, 'A');
  EXPECT_TRUE(p.absolute);
  EXPECT_EQ(p.dirs, (std::vector<std::string>{"texts", "old"}));
  EXPECT_EQ(p.name, "NOVEL.TXT");
  DosPath q = parsePath("B:");
  EXPECT_EQ(q.drive, 'B');
  EXPECT_FALSE(q.absolute);
  EXPECT_EQ(q.name, "");
}

TEST_F(DosfsDrive, ResolvesWithoutRegardToCaseExactFirst) {
  touch("Texts/novel.txt");
  touch("Texts/NOVEL.TXT");
  touch("Texts/Other.Txt");
  touch("Texts/chapter one.txt");
  Drives d = Drives::fromEnvironment();
  EXPECT_EQ(d.currentDrive(), 'A');
  Resolved exact = resolve(d, "A:\\TEXTS\\NOVEL.TXT");
  EXPECT_TRUE(exact.exists);
  EXPECT_EQ(exact.hostPath, root_ + "/Texts/NOVEL.TXT");
  EXPECT_EQ(resolve(d, "texts/novel.txt").hostPath, root_ + "/Texts/novel.txt");
  EXPECT_EQ(resolve(d, "\\texts\\OTHER.TXT").hostPath, root_ + "/Texts/Other.Txt");
  std::set<std::string> none;
  std::string alias = shortNameFor("chapter one.txt", none);
  EXPECT_EQ(resolve(d, "texts\\" + alias).hostPath, root_ + "/Texts/chapter one.txt");
  Resolved fresh = resolve(d, "TEXTS\\New.Txt");
  EXPECT_FALSE(fresh.exists);
  EXPECT_EQ(fresh.error, Error::None);
  EXPECT_EQ(fresh.hostPath, root_ + "/Texts/New.Txt");
  EXPECT_EQ(resolve(d, "NOWHERE\\X.TXT").error, Error::PathNotFound);
  EXPECT_EQ(resolve(d, "B:X.TXT").error, Error::InvalidDrive);
  EXPECT_EQ(resolve(d, "Q:X.TXT").error, Error::InvalidDrive);
  EXPECT_EQ(resolve(d, "..\\..\\texts\\novel.txt").hostPath, root_ + "/Texts/novel.txt");
}

TEST_F(DosfsDrive, CaseVariantsAreTold) {
  touch("LORD.TXT", "upper");
  touch("Lord.txt", "mixed");
  touch("lord.txt", "lower");
  touch("Café.txt");
  touch("ΣΟΦΙΑ.txt");
  Drives d = Drives::fromEnvironment();
  std::map<std::string, std::string> shortOf;
  for (const Entry& e : listDirectory(root_)) shortOf[e.hostName] = e.shortName;
  EXPECT_EQ(shortOf["LORD.TXT"], "LORD.TXT");
  EXPECT_NE(shortOf["Lord.txt"], shortOf["lord.txt"]);
  EXPECT_EQ(shortOf["Lord.txt"].rfind("LORD~", 0), 0u);
  // A plain name is the exact entry, else the only one differing in case, else ambiguous.
  struct {
    std::string name;
    Error error;
    std::string host;  // "" when nothing is found
  } cases[] = {
      {"LORD.TXT", Error::None, "LORD.TXT"}, {"lord.txt", Error::None, "lord.txt"},
      {"lord.TXT", Error::Ambiguous, ""},    {shortOf["Lord.txt"], Error::None, "Lord.txt"},
      {"CAFÉ.TXT", Error::None, "Café.txt"}, {"σοφια.TXT", Error::None, "ΣΟΦΙΑ.txt"},
  };
  for (auto& c : cases) {
    Resolved r = resolve(d, c.name);
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(r.exists ? r.hostPath : "", c.host.empty() ? "" : root_ + "/" + c.host) << c.name;
    Search s = findFiles(d, c.name);
    ASSERT_EQ(s.entries.size(), c.host.empty() ? 0u : 1u) << c.name;
    if (!c.host.empty()) {
      EXPECT_EQ(s.entries[0].hostName, c.host);
    }
    EXPECT_EQ(s.error, c.host.empty() ? Error::Ambiguous : Error::None) << c.name;
  }
  EXPECT_EQ(findFiles(d, "LORD.*").entries.size(), 3u);
  EXPECT_EQ(findFiles(d, "ΣΟΦ?Α.*").entries.size(), 1u);
  // Two variants alone: the one in upper case keeps the name, the other is named by its alias.
  touch("two/NOTE.TXT", "upper");
  touch("two/Note.txt", "mixed");
  std::map<std::string, std::string> two;
  for (const Entry& e : listDirectory(root_ + "/two")) two[e.hostName] = e.shortName;
  EXPECT_EQ(two["NOTE.TXT"], "NOTE.TXT");
  EXPECT_EQ(two["Note.txt"].rfind("NOTE~", 0), 0u) << two["Note.txt"];
  EXPECT_EQ(resolve(d, "TWO\\" + two["Note.txt"]).hostPath, root_ + "/two/Note.txt");
}

TEST_F(DosfsDrive, AliasesStayWithTheirFilesWhileOthersComeAndGo) {
  touch("chapter_two.txt");
  std::string two = aliasesIn()["chapter_two.txt"];
  for (const char* other : {"chapter_one.txt", "chapter_a.txt", "CHAPTER_ZERO.TXT"}) touch(other);
  EXPECT_EQ(aliasesIn()["chapter_two.txt"], two);
  fs::remove(root_ + "/chapter_one.txt");
  EXPECT_EQ(aliasesIn()["chapter_two.txt"], two);
  EXPECT_EQ(resolve(Drives::fromEnvironment(), two).hostPath, root_ + "/chapter_two.txt");
}

TEST_F(DosfsDrive, WhenAliasesMeetTheOlderFileKeepsItsOwn) {
  // Two long names whose first aliases meet, found among numbered chapters.
  std::map<std::string, std::string> firstOf;
  std::string low, high;
  for (int i = 1; high.empty(); ++i) {
    std::string n = "Chapter " + std::to_string(i) + ".txt";
    auto [it, fresh] = firstOf.emplace(aliasCandidate(n, 0), n);
    if (!fresh) std::tie(low, high) = std::minmax(it->second, n);
  }
  std::string shared = aliasCandidate(low, 0);
  Drives d = Drives::fromEnvironment();
  // Whichever sorts first, the file that was there keeps the alias; the newcomer takes another,
  // and each alias names its own file.
  for (auto [older, newer] : {std::pair{high, low}, std::pair{low, high}}) {
    for (const auto& e : fs::directory_iterator(root_)) fs::remove(e.path());
    touch(older, "older");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a later birth time
    touch(newer, "newer");
    touch("Chapter Unrelated.txt");
    auto names = aliasesIn();
    EXPECT_EQ(names[older], shared) << older;
    EXPECT_NE(names[newer], shared) << newer;
    EXPECT_EQ(resolve(d, shared).hostPath, root_ + "/" + older);
    EXPECT_EQ(resolve(d, names[newer]).hostPath, root_ + "/" + newer);
    fs::remove(root_ + "/Chapter Unrelated.txt");
    EXPECT_EQ(aliasesIn(),
              (std::map<std::string, std::string>{{older, shared}, {newer, names[newer]}}));
  }
  // A file named exactly like an alias takes it: the long name takes its next candidate.
  for (const auto& e : fs::directory_iterator(root_)) fs::remove(e.path());
  touch(low, "long");
  touch(shared, "exact");
  auto names = aliasesIn();
  EXPECT_EQ(names[shared], shared);
  EXPECT_EQ(names[low], aliasCandidate(low, 1));
  EXPECT_EQ(resolve(d, shared).hostPath, root_ + "/" + shared);
  EXPECT_EQ(resolve(d, names[low]).hostPath, root_ + "/" + low);
}

TEST_F(DosfsDrive, EveryFileHasAUsableNamePastTheFirstAliases) {
  // More files of one stem and extension than the first aliases' 46,656 values.
  const int files = 50000;
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/Chapter %06d.txt", i);
    int fd = ::open((root_ + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  std::set<std::string> seen;
  std::vector<std::string> sample;
  for (const Entry& e : listDirectory(root_)) {
    EXPECT_TRUE(seen.insert(e.shortName).second) << e.shortName;
    EXPECT_EQ(e.shortName.find('?'), std::string::npos) << e.hostName;
    EXPECT_LE(e.shortName.size(), 12u) << e.shortName;
    if (e.hostName.back() == '7' && sample.size() < 8) sample.push_back(e.shortName);
    if (e.shortName.rfind("CH~", 0) == 0 && sample.size() < 10) sample.push_back(e.shortName);
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(files));
  Drives d = Drives::fromEnvironment();
  for (const std::string& alias : sample) {
    Search s = findFiles(d, alias);
    ASSERT_EQ(s.entries.size(), 1u) << alias;
    EXPECT_EQ(s.entries[0].shortName, alias);
  }
}

TEST_F(DosfsDrive, CurrentDirectoryAndDosPaths) {
  touch("Texts/Old/a.txt");
  Drives d = Drives::fromEnvironment();
  EXPECT_EQ(d.currentDir('A'), "\\");
  ASSERT_TRUE(d.setCurrentDir('a', root_ + "/Texts/Old"));
  EXPECT_EQ(d.currentDir('A'), "\\TEXTS\\OLD");  // DOS shows upper case and short names
  EXPECT_EQ(resolve(d, "a.txt").hostPath, root_ + "/Texts/Old/a.txt");
  EXPECT_EQ(*d.toDosPath(root_ + "/Texts/Old/a.txt"), "A:\\TEXTS\\OLD\\A.TXT");
  touch("Long Directory Name/x.txt");
  std::set<std::string> none;
  std::string alias = shortNameFor("Long Directory Name", none);
  ASSERT_TRUE(d.setCurrentDir('A', root_ + "/Long Directory Name"));
  EXPECT_EQ(d.currentDir('A'), "\\" + alias);
  EXPECT_EQ(*d.toDosPath(root_ + "/Long Directory Name/new file.txt"),
            "A:\\" + alias + "\\NEW FILE.TXT");  // a name not there yet: as typed, upper case
  EXPECT_FALSE(d.setCurrentDir('A', "/"));       // outside the drive
  EXPECT_FALSE(d.setCurrentDrive('B'));
  EXPECT_FALSE(d.root('B'));
  EXPECT_EQ(*d.root('C'), "/");  // C: is the host root, at the host's current directory
  EXPECT_EQ(*d.currentHostDir('C'), fs::canonical(fs::current_path()).string());
}

TEST_F(DosfsDrive, CurrentDirectoriesHandedOver) {
  touch("Texts/a.txt");
  setenv("QUARLEX_CWD_A", (root_ + "/Texts").c_str(), 1);
  setenv("QUARLEX_CURRENT_DRIVE", "C", 1);
  Drives d = Drives::fromEnvironment();
  EXPECT_EQ(d.currentDrive(), 'C');
  EXPECT_EQ(d.currentDir('A'), "\\TEXTS");
  EXPECT_TRUE(resolve(d, "A:a.txt").exists);
  setenv("QUARLEX_CWD_A", "/", 1);  // not on the drive: ignored
  EXPECT_EQ(Drives::fromEnvironment().currentDir('A'), "\\");
  unsetenv("QUARLEX_CWD_A");
}

TEST_F(DosfsDrive, FindFilesListsMatchesAndReportsNone) {
  touch("b.txt");
  touch("a.txt");
  touch("c.doc");
  touch("sub/x");
  touch(".hidden");
  Drives d = Drives::fromEnvironment();
  Search all = findFiles(d, "A:");
  ASSERT_EQ(all.error, Error::None);
  std::vector<std::string> names;
  for (auto& e : all.entries) names.push_back(e.shortName);
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.TXT", "C.DOC", "SUB"}));
  EXPECT_EQ(findFiles(d, "*.txt").entries.size(), 2u);
  EXPECT_EQ(findFiles(d, "*.xyz").error, Error::FileNotFound);
  EXPECT_EQ(findFiles(d, "B:*.*").error, Error::InvalidDrive);
  EXPECT_EQ(findFiles(d, "NOPE\\*.*").error, Error::PathNotFound);
  Search sub = findFiles(d, "SUB\\", true);
  ASSERT_EQ(sub.entries.size(), 3u);
  EXPECT_EQ(sub.entries[0].shortName, ".");
  EXPECT_EQ(sub.entries[1].shortName, "..");
}

TEST_F(DosfsDrive, FreeBytesOnlyForSetDrives) {
  Drives d = Drives::fromEnvironment();
  EXPECT_TRUE(freeBytes(d, 'A').has_value());
  EXPECT_FALSE(freeBytes(d, 'B').has_value());
}

}  // namespace
