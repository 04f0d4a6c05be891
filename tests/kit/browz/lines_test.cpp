// Piece boundaries found forwards, backwards and around any position must agree with each
// other and rebuild the file; the line index must agree with counting line ends directly.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"
#include "kit/browz/lines.h"

using namespace browz;

namespace {

const std::vector<std::string> kShapes = {
    "",
    "\n",
    "\n\n\n",
    "abc",
    "abc\n",
    "a\r\nbb\r\n",
    std::string(23, 'x'),
    "12345\n",
    "123456",
    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n",
    "ab\n\ncdefghijklmnop\nq",
};

std::vector<Piece> forward(Lines& lines) {
  std::vector<Piece> out;
  for (uint64_t p = 0; p < lines.size(); p = out.back().next) out.push_back(lines.piece(p));
  return out;
}

}  // namespace

TEST(Lines, PiecesRebuildTheFileAndAgreeBothWays) {
  for (uint32_t block : {1u, 7u, kDefaultBlock}) {
    for (const std::string& text : kShapes) {
      std::string where = "block " + std::to_string(block) + " text [" + text + "]";
      FileSource src(browztest::openFd(browztest::writeFile(text)), block, 3);
      Lines lines(src, 5);
      std::vector<Piece> pieces = forward(lines);
      std::string rebuilt;
      for (const Piece& p : pieces) {
        EXPECT_LE(p.length, 5u) << where;
        rebuilt += src.read(p.start, p.length) + (p.endsLine ? "\n" : "");
      }
      EXPECT_EQ(rebuilt, text) << where;

      std::vector<uint64_t> back;
      if (!pieces.empty())
        for (std::optional<uint64_t> s = lines.lastPiece(); s; s = lines.previous(*s))
          back.push_back(*s);
      std::reverse(back.begin(), back.end());
      std::vector<uint64_t> starts;
      for (const Piece& p : pieces) starts.push_back(p.start);
      EXPECT_EQ(back, starts) << where;

      for (const Piece& p : pieces)
        for (uint64_t pos = p.start; pos < p.next; ++pos)
          EXPECT_EQ(lines.pieceStartOf(pos), p.start) << where << " pos " << pos;
    }
  }
}

TEST(Lines, LongLinesAreNeverCutInsideACharacter) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "\xE2\x94\x80";  // 40 three-byte line characters
  FileSource src(browztest::openFd(browztest::writeFile(text + "\n")), 7);
  Lines lines(src, 8);
  for (const Piece& p : forward(lines)) {
    EXPECT_EQ(p.length % 3, 0u) << "piece at " << p.start;
    EXPECT_EQ(lines.text(p).size() % 3, 0u);
  }
}

TEST(Lines, CarriageReturnBeforeTheLineEndIsNotShown) {
  FileSource src(browztest::openFd(browztest::writeFile("one\r\ntwo\rmore\n")));
  Lines lines(src);
  EXPECT_EQ(lines.text(lines.piece(0)), "one");
  EXPECT_EQ(lines.text(lines.piece(5)), "two\rmore");  // a lone CR stays, shown as a glyph
}

TEST(Lines, LineStartFarBackFallsBackToFixedPiecesAndStillMovesBack) {
  std::string text = "head\n" + std::string(100, 'x') + "\nend\n";
  FileSource src(browztest::openFd(browztest::writeFile(text)), 7);
  Lines lines(src, 10, 20);  // a line start is looked for only 20 bytes back
  std::optional<uint64_t> s = lines.lastPiece();
  int steps = 0;
  for (uint64_t prev = UINT64_MAX; s; s = lines.previous(*s), ++steps) {
    ASSERT_LT(*s, prev);
    prev = *s;
  }
  EXPECT_GT(steps, 10);
}

TEST(LineIndex, AgreesWithCountingLineEnds) {
  for (const std::string& text : {std::string(""), std::string("a"), std::string("a\n"),
                                  browztest::numbered(50), browztest::numbered(9) + "tail"}) {
    FileSource src(browztest::openFd(browztest::writeFile(text)), 7);
    LineIndex index(src, 7);
    uint64_t lines = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n')) +
                     (!text.empty() && text.back() != '\n');
    if (text.size() > 7) {
      EXPECT_FALSE(index.lineOf(text.size() - 1)) << "not counted yet";
    }
    EXPECT_EQ(index.lineCount(), lines) << text;
    for (uint64_t pos = 0; pos < text.size(); ++pos)
      EXPECT_EQ(index.lineOf(pos),
                static_cast<uint64_t>(std::count(text.begin(), text.begin() + pos, '\n')) + 1);
    uint64_t expect = 0;
    for (uint64_t n = 1; n <= lines; ++n) {
      EXPECT_EQ(index.startOfLine(n), expect) << "line " << n << " of [" << text << "]";
      expect = text.find('\n', expect) + 1;
    }
    EXPECT_FALSE(index.startOfLine(lines + 1));
  }
}
