// SKIVER's core: piece names, the size check, and pieces that join back into the source, each
// at most the size, cut at line ends where asked, whatever the reading block.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "kit/skiver/skiver.h"

namespace {

TEST(Skiver, PieceNames) {
  struct Case {
    const char* source;
    uint64_t n;
    const char* piece;
  } cases[] = {
      {"NOVEL.TXT", 3, "NOVEL.3"},
      {"A:\\TEXTS\\NOVEL.TXT", 1, "A:\\TEXTS\\NOVEL.1"},
      {"README", 2, "README.2"},
      {"my.novel.txt", 12, "my.novel.12"},
      {"OLD.DIR\\FILE", 1, "OLD.DIR\\FILE.1"},
      {"texts/.profile", 1, "texts/.profile.1"},
  };
  for (const auto& c : cases) EXPECT_EQ(skiver::pieceName(c.source, c.n), c.piece) << c.source;
}

TEST(Skiver, SizeMustBeAPositiveNumber) {
  EXPECT_EQ(skiver::parseSize("2000"), 2000u);
  EXPECT_EQ(skiver::parseSize("1"), 1u);
  for (const char* bad : {"", "0", "-1", "2k", "1.5", " 5", "+5", "1234567890123456789"})
    EXPECT_THROW(skiver::parseSize(bad), kit::Failure) << bad;
}

int memoryFile(const std::string& bytes) {
  int fd = ::memfd_create("skiver-test", 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

std::vector<std::string> split(const std::string& text, uint64_t size, bool atLines, size_t block) {
  std::vector<std::string> pieces;
  uint64_t open = 0;
  skiver::PieceSink sink{[&](uint64_t n) { pieces.emplace_back(), open = n; },
                         [&](std::string_view b) { pieces.back().append(b); },
                         [&](uint64_t n) { EXPECT_EQ(n, open); }};
  int fd = memoryFile(text);
  uint64_t count = skiver::split(fd, size, atLines, sink, block);
  ::close(fd);
  EXPECT_EQ(count, pieces.size());
  return pieces;
}

bool validUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// Every piece at most `size`; with atLines a piece ends at a line end unless it is the last or
// a cut inside a line too long for any piece, and the next line would not have fitted.
void checkPieces(const std::string& text, const std::vector<std::string>& pieces, uint64_t size,
                 bool atLines, const std::string& what) {
  std::string joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string& p = pieces[i];
    ASSERT_FALSE(p.empty()) << what;
    ASSERT_LE(p.size(), size) << what << " piece " << i + 1;
    joined += p;
    if (!atLines || i + 1 == pieces.size()) continue;
    if (p.back() != '\n') {
      ASSERT_EQ(p.find('\n'), std::string::npos) << what << ": cut inside a line, piece " << i + 1;
      if (size >= 4) {
        EXPECT_TRUE(validUtf8(p)) << what << ": a character cut, piece " << i + 1;
      }
      continue;
    }
    size_t next = text.find('\n', joined.size());
    size_t nextLine = (next == std::string::npos ? text.size() : next + 1) - joined.size();
    EXPECT_GT(p.size() + nextLine, size) << what << ": piece " << i + 1 << " could hold more";
  }
  ASSERT_EQ(joined, text) << what;
}

std::string fixture() {
  std::ifstream in(std::string(QX_SOURCE_DIR) + "/tests/fixtures/kjv-slice.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str().substr(0, 30000);
}

TEST(Skiver, PiecesJoinBackIntoTheSource) {
  std::string longLine;
  std::string fourByteLine = "x";  // shifts each cut to another byte of a character
  for (int i = 0; i < 40; ++i) longLine += "καλημέρα ", fourByteLine += "\U0001D50A";
  struct Input {
    const char* name;
    std::string text;
  } inputs[] = {
      {"the fixture", fixture()},
      {"no last line end", "one\ntwo\nthree"},
      {"CR LF and Ctrl-Z", "one\r\ntwo\r\n\x1A"},
      {"a line longer than a piece", "short\n" + longLine + "\nend\n"},
      {"a long line of four-byte characters", fourByteLine + "\n"},
      {"empty lines", "\n\n\n\nx\n\n"},
      {"empty", ""},
  };
  for (const auto& in : inputs)
    for (uint64_t size : {1, 5, 7, 64, 1000, 100000})
      for (bool atLines : {false, true})
        for (size_t block : {1, 7, 4096, 1 << 20}) {
          if (in.text.size() > 1000 && (size < 64 || block < 4096)) continue;  // keeps it fast
          std::string what = std::string(in.name) + ", size " + std::to_string(size) +
                             (atLines ? " -r" : "") + ", block " + std::to_string(block);
          checkPieces(in.text, split(in.text, size, atLines, block), size, atLines, what);
        }
}

TEST(Skiver, ExactPiecesForASmallText) {
  EXPECT_EQ(split("aa\nbbb\nc\n", 5, true, 3), (std::vector<std::string>{"aa\n", "bbb\n", "c\n"}));
  EXPECT_EQ(split("aa\nbbb\nc\n", 5, false, 3), (std::vector<std::string>{"aa\nbb", "b\nc\n"}));
  EXPECT_EQ(split("aa\nb\nc\n", 5, true, 64), (std::vector<std::string>{"aa\nb\n", "c\n"}));
  EXPECT_EQ(split("abcdefgh\nx\n", 4, true, 64),
            (std::vector<std::string>{"abcd", "efgh", "\nx\n"}));
}

}  // namespace
