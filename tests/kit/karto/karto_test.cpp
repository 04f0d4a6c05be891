// KARTO's table: its rows for a small text worked out by hand, the names of the characters
// that have no visible form, 80 columns, and the same counts however the text is read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "kit/common/mem_fd.h"
#include "kit/common/text.h"
#include "kit/karto/karto.h"

namespace {

// The descriptor must stay open until countChars returns, because the source reads through it
// while the text is counted.
karto::Tally tally(const std::string& text, size_t chunk = kit::kChunkSize, unsigned workers = 1,
                   size_t mapFrom = SIZE_MAX) {
  int fd = memFd(text);
  kit::ChunkSource src({fd}, chunk, mapFrom);
  karto::Tally t = karto::countChars(src, workers);
  ::close(fd);
  return t;
}

std::string table(const std::string& text) {
  std::string out;
  karto::writeTable(tally(text), "T.TXT", [&out](std::string_view s) { out += s; });
  return out;
}

// The block is three bytes in UTF-8, so it is appended as a string; n counts columns, not bytes.
std::string bar(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += "\u2588";
  return s;
}

TEST(Karto, TableOfASmallText) {
  EXPECT_EQ(table("abaa\n"),
            "Character frequency of T.TXT\n\n"
            "Char    Code           Count   Share  Graph\n"
            "LF      U+000A             1  20.00%  " +
                bar(13) + "\n" + "a       U+0061             3  60.00%  " + bar(40) + "\n" +
                "b       U+0062             1  20.00%  " + bar(13) + "\n" +
                "\nCharacters: 5   Distinct: 3   Bytes: 5\n");
  // A bar is rounded to the nearest column: 2 against the most frequent's 3 is 26.7 of 40.
  EXPECT_NE(table("abaab\n").find("b       U+0062             2  33.33%  " + bar(27) + "\n"),
            std::string::npos)
      << table("abaab\n");
}

TEST(Karto, NamesAndDecodingOfEveryKindOfCharacter) {
  // The first column is padded to eight screen columns, not bytes: U+00E9 is followed by seven
  // spaces, the wide U+65E5 by six.
  struct Case {
    std::string in;
    std::string shown;  // how the row of the one character starts
  } cases[] = {
      {std::string(1, '\0'), "NUL     U+0000"},
      {"\t", "TAB     U+0009"},
      {"\r", "CR      U+000D"},
      {" ", "SPACE   U+0020"},
      {"\x1a", "SUB     U+001A"},
      {"\x7f", "DEL     U+007F"},
      {"\xc2\xa0", "NBSP    U+00A0"},
      {"\xc3\xa9", "\xc3\xa9       U+00E9"},
      {"\x82", "\xc3\xa9       U+00E9"},  // not UTF-8: code page 437
      {"\xcc\x81", "\xe2\x97\x8c\xcc\x81       U+0301"},
      {"\xe6\x97\xa5", "\xe6\x97\xa5      U+65E5"},  // a wide character takes two columns
      {"\xe2\x80\x8b", "FORMAT  U+200B"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80      U+1F600"},
  };
  for (const auto& c : cases) {
    std::string t = table(c.in);
    // Skips the title and the header line, which ends in Graph, so the text starts at the row of
    // the one character.
    std::string row = t.substr(t.find("Graph\n") + 6);
    EXPECT_EQ(row.substr(0, c.shown.size()), c.shown) << c.shown;
  }
}

TEST(Karto, RowsFitEightyColumns) {
  std::string text;
  for (char32_t cp : {U'a', U'\u00e9', U'\u65e5', U'\u0301', U'\U0001F600', U'\u0000'})
    kit::appendUtf8(text, cp);
  text += std::string(100000, 'x');
  std::istringstream lines(table(text));
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(kit::displayWidth(line), 80u) << line;
  // A long name in the title is shortened from the front, keeping the file's own name.
  std::string title, name = "C:\\" + std::string(60, 'D') + "\\\u65e5\u672c\u8a9e.TXT", out;
  // The full title would take 23 + 74 = 97 columns, the three wide characters counting two each,
  // so at least 17 must go.
  karto::writeTable(tally("x"), name, [&out](std::string_view s) { out += s; });
  title = out.substr(0, out.find('\n'));
  EXPECT_LE(kit::displayWidth(title), 80u) << title;
  EXPECT_TRUE(title.ends_with("D\\\u65e5\u672c\u8a9e.TXT")) << title;
}

TEST(Karto, SameCountsForEveryChunkingWorkerCountAndReading) {
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += "Line \xc3\xa9\xe6\x97\xa5 \x82\xff " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
  karto::Tally want = tally(text);
  EXPECT_EQ(want.bytes, text.size());
  // One-byte chunks cut the three bytes of U+65E5 apart, so a character has to be put together
  // across chunks.
  for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}})
    for (unsigned workers : {1u, 3u})
      for (size_t mapFrom : {SIZE_MAX, size_t{0}}) {
        karto::Tally got = tally(text, chunk, workers, mapFrom);
        // A mismatch must stop the test here, since the loop below indexes both tables up to the
        // size of want.
        ASSERT_EQ(got.chars.size(), want.chars.size());
        for (size_t i = 0; i < want.chars.size(); ++i) {
          EXPECT_EQ(got.chars[i].cp, want.chars[i].cp);
          EXPECT_EQ(got.chars[i].count, want.chars[i].count)
              << "chunk " << chunk << ", workers " << workers << ", map from " << mapFrom;
        }
        EXPECT_EQ(got.total, want.total);
      }
}

}  // namespace
