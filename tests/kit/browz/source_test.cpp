// Byte scans and string search of the lazy file reader, against plain string functions, with
// block boundaries at every place.
#include <gtest/gtest.h>

#include <random>

#include "fixture.h"
#include "kit/browz/source.h"

using namespace browz;

namespace {

std::string randomText(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  const std::string alphabet = "ab\nc";
  std::string s(n, ' ');
  for (char& c : s) c = alphabet[rng() % alphabet.size()];
  return s;
}

uint64_t oracleSearch(const std::string& s, const std::string& n, uint64_t from) {
  size_t p = s.find(n, from);
  return p == std::string::npos ? kNone : p;
}

uint64_t oracleBack(const std::string& s, const std::string& n, uint64_t before) {
  if (before == 0) return kNone;
  size_t p = s.rfind(n, before - 1);
  return p == std::string::npos ? kNone : p;
}

}  // namespace

TEST(FileSource, ScansAndSearchesAgreeWithStringsAtEveryBlockSize) {
  const std::string text = randomText(3000, 7);
  for (uint32_t block : {1u, 7u, 4096u, kDefaultBlock}) {
    FileSource src(browztest::openFd(browztest::writeFile(text)), block, 4);
    ASSERT_EQ(src.size(), text.size());
    EXPECT_EQ(src.read(10, 50), text.substr(10, 50)) << "block " << block;
    EXPECT_EQ(src.read(2990, 50), text.substr(2990)) << "block " << block;
    for (uint64_t pos : {0ull, 1ull, 6ull, 7ull, 1500ull, 2999ull, 3000ull}) {
      size_t f = text.find('\n', pos);
      EXPECT_EQ(src.findForward('\n', pos, 3000), f == std::string::npos ? 3000 : f)
          << "block " << block << " pos " << pos;
      size_t b = pos == 0 ? std::string::npos : text.rfind('\n', pos - 1);
      EXPECT_EQ(src.findBackward('\n', pos, 0), b == std::string::npos ? kNone : b)
          << "block " << block << " pos " << pos;
    }
    for (const std::string needle : {"a", "abca", "\nc\n", "cccccc", "zz"}) {
      for (uint64_t pos : {0ull, 5ull, 113ull, 1999ull, 2998ull, 3000ull}) {
        EXPECT_EQ(src.search(needle, pos), oracleSearch(text, needle, pos))
            << "block " << block << " needle " << needle << " from " << pos;
        EXPECT_EQ(src.searchBack(needle, pos), oracleBack(text, needle, pos))
            << "block " << block << " needle " << needle << " before " << pos;
      }
    }
  }
}

TEST(FileSource, EmptyFileHasNothingToFind) {
  FileSource src(browztest::openFd(browztest::writeFile("")));
  EXPECT_EQ(src.size(), 0u);
  EXPECT_EQ(src.read(0, 10), "");
  EXPECT_EQ(src.search("a", 0), kNone);
  EXPECT_EQ(src.searchBack("a", 0), kNone);
}
