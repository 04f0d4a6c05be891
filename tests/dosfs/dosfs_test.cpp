// Tests of the DOS file layer: drives, path resolution, wildcards, short names and cells.
#include "dosfs/dosfs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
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

TEST(DosfsShortName, CollisionsTakeTheNextFreeHashInSortedOrder) {
  // Two long names whose hashes meet: the first in sorted order keeps its alias.
  std::map<uint32_t, std::string> seen;
  std::string first, second;
  for (int i = 0; second.empty(); ++i) {
    std::string n = "chapter " + std::to_string(i) + ".txt";
    auto [it, fresh] = seen.emplace(aliasHash(n), n);
    if (!fresh) std::tie(first, second) = std::minmax(it->second, n);
  }
  std::set<std::string> alone, both;
  std::string own = shortNameFor(first, alone);
  EXPECT_EQ(shortNameFor(first, both), own);
  std::string next = shortNameFor(second, both);
  EXPECT_NE(next, own);
  std::set<std::string> again;
  EXPECT_EQ(shortNameFor(second, again), own);  // alone, it would have had the same alias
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
}

TEST_F(DosfsDrive, AliasesStayWithTheirFilesWhileOthersComeAndGo) {
  touch("chapter_two.txt");
  auto aliasOf = [&](const std::string& host) {
    for (const Entry& e : listDirectory(root_))
      if (e.hostName == host) return e.shortName;
    return std::string();
  };
  std::string two = aliasOf("chapter_two.txt");
  for (const char* other : {"chapter_one.txt", "chapter_a.txt", "CHAPTER_ZERO.TXT"}) touch(other);
  EXPECT_EQ(aliasOf("chapter_two.txt"), two);
  fs::remove(root_ + "/chapter_one.txt");
  EXPECT_EQ(aliasOf("chapter_two.txt"), two);
  EXPECT_EQ(resolve(Drives::fromEnvironment(), two).hostPath, root_ + "/chapter_two.txt");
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
