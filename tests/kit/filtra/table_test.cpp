// FILTRA's table files: the shipped tables, literals, and the line and reason of each error.
#include <gtest/gtest.h>

#include "filtra_support.h"
#include "kit/common/tool.h"

namespace {

using filtra::parseTable;

TEST(Tables, ShippedTablesSayWhatTheyDo) {
  EXPECT_EQ(filtra_test::shipped("UC.TBL").caseMode, filtra::CaseMode::Upper);
  EXPECT_EQ(filtra_test::shipped("LC.TBL").caseMode, filtra::CaseMode::Lower);
  EXPECT_EQ(filtra_test::shipped("WPERF.TBL").wrapColumn, 78u);
  EXPECT_EQ(filtra_test::shipped("KSIC.TBL").list, filtra::ListKind::Strings);
  EXPECT_TRUE(filtra_test::shipped("C1.TBL").words);
  EXPECT_EQ(filtra_test::shipped("C2.TBL").list, filtra::ListKind::Words);
}

TEST(Tables, Literals) {
  struct Case {
    const char* token;
    std::string value;
  } cases[] = {
      {R"("a\x41\u{3A3}\n\t\\\"")", "aA\xCE\xA3\n\t\\\""},
      {"x1B", "\x1B"},
      {"U+00DF", "\xC3\x9F"},
      {R"("")", ""},
  };
  for (const auto& c : cases) {
    std::string out, why;
    EXPECT_TRUE(filtra::parseLiteral(c.token, out, why)) << c.token << ": " << why;
    EXPECT_EQ(out, c.value) << c.token;
  }
  for (const char* bad : {"abc", "x1", "U+D800", "U+110000", R"("\u{D800}")", R"("\q")"}) {
    std::string out, why;
    EXPECT_FALSE(filtra::parseLiteral(bad, out, why)) << bad;
  }
}

TEST(Tables, AUserTableWithCommentsAndEveryRule) {
  filtra::Table t = parseTable(
      "\xEF\xBB\xBF; my table, saved with a byte order mark and CR LF\r\n"
      "# another comment\n"
      "\n"
      "case lower          ; trailing comment\n"
      "map \"ae\" \"\\u{E6}\"\n"
      "drop x07\n"
      "word-final U+03A3 \"\\u{3C2}\"\n"
      "header \"\\xFFWPC\" offset32\n"
      "code xD0-xFE counted\n"
      "code xC1 9 \" \"\n"
      "wrap 60\n",
      "MY.TBL");
  EXPECT_EQ(t.caseMode, filtra::CaseMode::Lower);
  ASSERT_EQ(t.maps.size(), 2u);
  EXPECT_EQ(t.maps[1].from, "\x07");
  EXPECT_EQ(t.maps[1].to, "");
  EXPECT_EQ(t.headerMagic, "\xFFWPC");
  ASSERT_EQ(t.codes.size(), 2u);
  EXPECT_TRUE(t.codes[0].counted);
  EXPECT_EQ(t.codes[0].first, 0xD0);
  EXPECT_EQ(t.codes[0].last, 0xFE);
  EXPECT_EQ(t.codes[1].length, 9u);
  EXPECT_EQ(t.wrapColumn, 60u);
}

TEST(Tables, AnErrorNamesTheFileTheLineAndTheCause) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"cse upper", "line 1: unknown directive cse"},
      {"; fine\n\ncase sideways", "line 3: case needs upper or lower"},
      {"case upper\ncase lower", "line 2: case given twice"},
      {"map \"a\"", "line 1: map needs two texts: from and to"},
      {"map \"a\" \"b", "line 1: unterminated string"},
      {"map \"\\q\" \"b\"", "line 1: unknown escape \\q"},
      {"map \"\" \"b\"", "line 1: the text to replace is empty"},
      {"map abc \"b\"", "line 1: bad text abc"},
      {"code xZZ 3", "line 1: bad byte or range xZZ"},
      {"code xC0-xB0 3", "line 1: bad byte or range xC0-xB0"},
      {"code xC0 0", "line 1: bad code length 0"},
      {"wrap 1", "line 1: wrap needs a column from 2 to 10000"},
      {"word-final \"ab\" \"c\"", "line 1: word-final replaces one character"},
      {"list everything", "line 1: list needs strings or words"},
      {"header \"WPC\"", "line 1: header needs a text and offset32"},
  };
  for (const auto& c : cases) {
    try {
      parseTable(c.text, "BAD.TBL");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const kit::Failure& f) {
      EXPECT_EQ(f.subject, "BAD.TBL");
      EXPECT_STREQ(f.what(), c.reason) << c.text;
    }
  }
}

}  // namespace
