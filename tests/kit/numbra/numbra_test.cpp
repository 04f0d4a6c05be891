// NUMBRA's counts on small texts worked out by hand, the same counts however the text is cut
// into chunks, and a report that fits the screen rows it is given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "kit/common/mem_fd.h"
#include "kit/common/text.h"
#include "kit/numbra/numbra.h"

namespace {

numbra::Counts count(const std::string& text, size_t chunk = kit::kChunkSize,
                     unsigned workers = 1) {
  int fd = memFd(text);
  kit::ChunkSource src({fd}, chunk);
  numbra::Counts c = numbra::countText(src, workers);
  ::close(fd);
  return c;
}

// The five counts go into one string, so a failed comparison shows at once which of them differ.
std::string show(const numbra::Counts& c) {
  return "chars " + std::to_string(c.chars) + ", words " + std::to_string(c.words) + ", letters " +
         std::to_string(c.letters) + ", sentences " + std::to_string(c.sentences) + ", lines " +
         std::to_string(c.lines);
}

TEST(Numbra, CountsWorkedOutByHand) {
  struct Case {
    std::string in;
    // Line ends are not characters: "One two three." is 14 without its line feed. Digits count as
    // letters, and a period splits words, so "e.g." gives two words and "3.14" gives 3 and 14. An
    // apostrophe or single hyphen joins a word without being a letter. "Mr." ends no sentence,
    // words after the last sentence end make one more, and bare punctuation makes none.
    uint64_t chars, words, letters, sentences, lines;
  } cases[] = {
      {"", 0, 0, 0, 0, 0},
      {"One two three.\n", 14, 3, 11, 1, 1},
      {"Mr. Smith met Dr. Jones. They left!", 35, 7, 25, 2, 1},
      {"He said \"Stop.\" Then (he left.) Done", 36, 7, 24, 3, 1},
      {"e.g. this is it. 3.14 is pi", 27, 9, 17, 2, 1},
      {"Wait... what?! Yes", 18, 3, 11, 3, 1},
      {"A b.\r\nC d.\r\n", 8, 4, 4, 2, 2},
      {"a\nb", 2, 2, 2, 1, 2},
      {"\n\n\n", 0, 0, 0, 0, 3},
      {"...\n!?\n", 5, 0, 0, 0, 2},
      {std::string("a\0b.", 4), 4, 2, 2, 1, 1},
      {"caf\xc3\xa9 na\xc3\xafve.", 11, 2, 9, 1, 1},
      {"cafe\xcc\x81 x.", 8, 2, 5, 1, 1},  // the combining accent is no letter
      {"caf\x82 x.", 7, 2, 5, 1, 1},       // a code page 437 letter
      {"don't well-known rock--roll.", 28, 4, 21, 1, 1},
      {"It\xe2\x80\x99s \xe2\x80\x9c"
       "done.\xe2\x80\x9d Next",
       17, 3, 11, 2, 1},
      {"one two\n. three.\n", 15, 3, 11, 2, 2},
      // A lone carriage return ends a line, as in old Macintosh text.
      {"a b\rc d\r", 6, 4, 4, 1, 2},
      {"a b\rc d", 6, 4, 4, 1, 2},
      {"a\r\r\nb\n", 2, 2, 2, 1, 3},
  };
  for (const auto& c : cases) {
    // Filled by position, so the order here must match the fields of numbra::Counts.
    numbra::Counts want{c.chars, c.words, c.letters, c.sentences, c.lines};
    EXPECT_EQ(show(count(c.in)), show(want)) << c.in;
  }
}

TEST(Numbra, SameCountsForEveryChunkingAndWorkerCount) {
  std::string text;
  for (int i = 0; i < 2000; ++i) {  // lines of varied lengths, so cuts fall in varied places
    // These pieces have no line end and run into the next one, which puts abbreviations, a decimal
    // point and a closing quote in mid-line.
    if (i % 5 == 0)
      text += ". Mr. Lee\xc3\xa9 said " + std::to_string(i) + ".5 (e.g. \"no.\") and";
    else
      text += i % 3 ? "so it goes.\r\n" : i % 7 ? "and then\n" : "old Mac\r";
  }
  // With no period or line end here, the end of the text has to close the last word, sentence and
  // line.
  text += "last words";
  std::string want = show(count(text));
  for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}})
    for (unsigned workers : {1u, 3u})
      EXPECT_EQ(show(count(text, chunk, workers)), want)
          << "chunk " << chunk << ", workers " << workers;
}

TEST(Numbra, ReportFitsRowsThreeToNine) {
  // The averages are rounded to two places: 98765 / 23456 = 4.2106 gives 4.21, and 23456 / 1000 =
  // 23.456 gives 23.46. The letter count has no row of its own.
  numbra::Counts c{1234567, 23456, 98765, 1000, 4321};
  std::string r = numbra::report(c, "NOVEL.TXT");
  EXPECT_EQ(r,
            "Text counts of NOVEL.TXT\n"
            "  Characters:            1234567\n"
            "  Words:                   23456\n"
            "  Sentences:                1000\n"
            "  Lines:                    4321\n"
            "  Avg. word length:         4.21 letters\n"
            "  Avg. sentence length:    23.46 words\n");
  std::string longName(200, 'n');
  for (const auto& report : {r, numbra::report(c, "C:\\" + longName + "\\X.TXT"),
                             numbra::report(numbra::Counts{}, "EMPTY.TXT")}) {
    std::istringstream lines(report);
    int rows = 0;
    for (std::string line; std::getline(lines, line); ++rows)
      EXPECT_LE(kit::displayWidth(line), 40u);
    // Rows three to nine are seven: the title and six figures.
    EXPECT_LE(rows, 7);
  }
  // With no sentences to divide by, the average must still print as 0.00.
  EXPECT_NE(numbra::report(numbra::Counts{}, "E").find("0.00 words"), std::string::npos);
}

}  // namespace
