// FILTRA's conversions: case for every script with case, plain ASCII, WordStar and WordPerfect
// files made here, and the same result whatever the chunks the text arrives in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "filtra_support.h"
#include "kit/common/mem_fd.h"
#include "kit/common/placed_out.h"

namespace {

using filtra_test::filter;

// Chunk sizes that put boundaries inside characters, codes and replacements.
const size_t kChunks[] = {0, 1, 2, 3, 7, 4096};

void expectEveryChunking(const filtra::Table* t, bool ascii, bool ws, const std::string& in,
                         const std::string& want) {
  for (size_t chunk : kChunks)
    EXPECT_EQ(filter(t, ascii, ws, in, chunk), want) << "chunks of " << chunk << " for: " << in;
}

TEST(Case, UpperAndLowerForEveryScriptWithCase) {
  filtra::Table uc = filtra_test::shipped("UC.TBL"), lc = filtra_test::shipped("LC.TBL");
  struct Case {
    const filtra::Table* table;
    std::string in, want;
  } cases[] = {
      {&uc, "Café naïve straße, ﬁne\n", "CAFÉ NAÏVE STRASSE, FINE\n"},
      {&uc, "Ελλάδα Привет Ǆǅǆ ärger\n", "ΕΛΛΆΔΑ ПРИВЕТ ǄǄǄ ÄRGER\n"},
      // Capitals of more than one character.
      {&uc, "Ἀθῆναι ᾳ ᾀ ǰ ΐ ẖ\n", "ἈΘ\u0397\u0342ΝΑΙ ΑΙ ἈΙ J\u030C \u0399\u0308\u0301 H\u0331\n"},
      {&uc,
       "Gr\x81\xE1"
       "e\n",
       "GRÜSSE\n"},  // code page 437 gets the same full mappings
      {&lc, "ΟΔΥΣΣΕΥΣ ΣΑΣ Σ ΣΑ\n", "οδυσσευς σας σ σα\n"},
      // A final sigma follows a cased letter and comes before none, case-ignorables skipped.
      {&lc, "ΑΣ1 ΑΣ'ΒΑ ΑΣ. 1Σ ΑΣ''\n", "ας1 ασ'βα ας. 1σ ας''\n"},
      {&lc, "İSTANBUL\n", "i\u0307stanbul\n"},
      {&lc, "ПРИВЕТ МИР ÀÉÎÕÜ ǄǅǄ ABC\n", "привет мир àéîõü ǆǆǆ abc\n"},
      {&uc, "\x82t\x82\n", "ÉTÉ\n"},  // code page 437 bytes, not UTF-8
      {&lc, "NO LINE END", "no line end"},
  };
  for (const auto& c : cases) expectEveryChunking(c.table, false, false, c.in, c.want);
}

TEST(Ascii, PlainAsciiFromUtf8AndEightBitBytes) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"café Ærø Œuvre ß\n", "cafe AEro OEuvre ss\n"},
      {"\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 \xE2\x80\x98x\xE2\x80\x99\xE2\x80\xA6\n",
       "\"quoted\" - 'x'...\n"},
      {"e\xCC\x81 \xEF\xAC\x81 \xC2\xB2\n",
       "e fi 2\n"},  // a lone accent, a ligature, a superscript
      {"日本 Ωμέγα\n", "?? ?????\n"},
      {"caf\x82 K\x94ln \xAB\r\n", "cafe Koln 1/2\r\n"},  // code page 437 bytes
      // Compatibility characters give their parts where they stand.
      {"1\xC2\xBD cups, \xC2\xBE, 20\xE2\x84\x83, \xC5\x89, \xEF\xAC\x81x \xEA\xB0\x80\n",
       "11/2 cups, 3/4, 20?C, 'n, fix ?\n"},
      {"a\x01"
       "b\tc\x7F\x1B\f\n",
       "ab\tc\f\n"},
      {"last line\r\n\x1A", "last line\r\n"},  // a DOS end-of-file mark
  };
  for (const auto& c : cases) expectEveryChunking(nullptr, true, false, c.in, c.want);
}

TEST(Tables, RulesMatchCharactersWhateverTheEncoding) {
  filtra::Table t = filtra::parseTable(
      "map \"ü\" \"ue\"\nmap \"ß\" \"ss\"\nmap \"Grüße\" \"Hallo\"\nmap \"\\x8D\" \"<8D>\"\n",
      "T.TBL");
  // The same words in UTF-8 and in code page 437; the longest rule first in both.
  expectEveryChunking(&t, false, false, "Grüße, Tür, süß\n", "Hallo, Tuer, suess\n");
  expectEveryChunking(&t, false, false,
                      "Gr\x81\xE1"
                      "e, T\x81r, s\x81\xE1\n",
                      "Hallo, Tuer, suess\n");
  // A lone byte in a rule is that byte of the input, not the UTF-8 character it would show.
  expectEveryChunking(&t, false, false, "\x8D ì\n", "<8D> ì\n");
}

TEST(Ascii, NulWithoutSwitchesOnlyRepairsTheEncoding) {
  expectEveryChunking(nullptr, false, false, "caf\x82 café\x01\n", "café café\x01\n");
}

TEST(WordStar, PrintControlsSoftHyphensDotCommandsAndSoftReturnsGo) {
  std::string doc =
      ".he Chapter One\r\n"
      ".pa\r\n"
      "This is \x02"
      "bold\x02 tex\xF4 an\xE4 a soft\x8D\x0A"
      "return, a hy\x1Fphen\x0F"
      "and\x13 underline\x13.\r\n"
      "...three dots stay\r\n";
  std::string want =
      "This is bold text and a soft return, a hyphen and underline.\r\n"
      "...three dots stay\r\n";
  EXPECT_EQ(filter(nullptr, true, true, doc), want);
  EXPECT_EQ(filter(nullptr, true, true, doc, 7), want);
}

// WordStar's high bit marks a word's last letter and a soft space: stripped there, with or
// without /A; any other byte of the file is its code page 437 character (a German text read
// with /W keeps its umlauts, and /A makes them plain letters).
TEST(WordStar, TheHighBitIsStrippedOnlyWhereItMarksAWordEnd) {
  struct Case {
    bool ascii;
    std::string in, want;
  } cases[] = {
      {false, "The quic\xeb brow\xee fo\xf8\x8d\x0ajumps ove\xf2 th\xe5\xa0lazy do\xe7.\n",
       "The quick brown fox jumps over the lazy dog.\n"},
      {true, "The quic\xeb brow\xee fo\xf8\x8d\x0ajumps ove\xf2 th\xe5\xa0lazy do\xe7.\n",
       "The quick brown fox jumps over the lazy dog.\n"},
      {false,
       "K\x94ln Stra\xe1"
       "e \x84pfel gr\x81\xe1"
       "en caf\x82\n",
       "Köln Straße äpfel grüßen café\n"},
      {true,
       "K\x94ln Stra\xe1"
       "e \x84pfel gr\x81\xe1"
       "en caf\x82\n",
       "Koln Strasse apfel grussen cafe\n"},
      {false, "\xc1 wor\xe4, na\xc3\xafve\n", "A word, naïve\n"},  // a word of one letter; UTF-8
  };
  for (const auto& c : cases) expectEveryChunking(nullptr, c.ascii, true, c.in, c.want);
}

// A WordPerfect 5 document: the prefix, fixed and counted codes (one holding line feeds), soft
// and hard returns, and a paragraph long enough to be wrapped.
std::string wordPerfectSample() {
  std::string d = "\xFFWPC";
  d += std::string("\x10\x00\x00\x00", 4);  // the text starts at byte 16
  d += std::string(8, '\x01');
  d += "Title\xC3\x0C\xC3 line";  // attribute on
  d += std::string("\xD0\x01\x06\x00\x0A\x0A\x0A\x06\x00\xD0", 10);
  d += "\x0A";
  for (int i = 1; i <= 12; ++i) d += "word" + std::to_string(i) + (i % 4 ? " " : "\x0D");
  d += "hard\xA9hyphen soft\xAC"
       "ly\x0A";
  return d;
}

TEST(WordPerfect, CodesDroppedReturnsAndWrapping) {
  filtra::Table wp = filtra_test::shipped("WPERF.TBL");
  std::string want =
      "Title line\n"
      "word1 word2 word3 word4 word5 word6 word7 word8 word9 word10 word11 word12\n"
      "hard-hyphen softly\n";
  expectEveryChunking(&wp, true, false, wordPerfectSample(), want);
}

TEST(WordPerfect, APlainTextKeepsItsCharacters) {
  filtra::Table wp = filtra_test::shipped("WPERF.TBL");
  expectEveryChunking(&wp, true, false, "Café déjà vu\r\nnaïve \xC3\x9F\n",
                      "Cafe deja vu\nnaive ss\n");
}

TEST(WordPerfect, LongLinesBreakAtABlankBeforeColumn78) {
  filtra::Table wp = filtra_test::shipped("WPERF.TBL");
  std::string para;
  for (int i = 0; i < 40; ++i) para += i ? " abcdefg" : "abcdefg";
  std::string out = filter(&wp, true, false, para + "\x0A");
  std::istringstream lines(out);
  std::string line, joined;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 77u) << line;
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined, para);  // only blanks became line ends
}

TEST(Wrap, LinesBreakByScreenColumns) {
  filtra::Table t = filtra::parseTable("wrap 20\n", "W.TBL");
  // Wide characters take two columns, a combining accent none.
  std::string in =
      "\u5929\u5730\u7384\u9ec4 \u5b87\u5b99\u6d2a\u8352\u65e5\u6708 "
      "\u76c8\u6603 cafe\u0301 cafe\u0301 cafe\u0301 xy\n";
  EXPECT_EQ(filter(&t, false, false, in),
            "\u5929\u5730\u7384\u9ec4\n\u5b87\u5b99\u6d2a\u8352\u65e5\u6708 \u76c8\u6603\n"
            "cafe\u0301 cafe\u0301 cafe\u0301 xy\n");
}

TEST(LongLines, AreWorkedThroughInPartsWithTheSameResult) {
  // One line of 1.5 MB (words, a wide character, a word longer than the wrap width) is held
  // only in part, and each line rule gives what it gives on the line held whole.
  std::string line;
  for (int i = 0; i < 100000; ++i)
    line += i % 1000 == 999 ? std::string(100, 'w') + " " : i % 3 ? "word " : "\u5b87\u5b99-x ";
  filtra::Table c1 = filtra_test::shipped("C1.TBL"), wp = filtra_test::shipped("WPERF.TBL");
  filtra::Table wrap = filtra::parseTable("wrap 20\n", "W.TBL");
  for (const filtra::Table* t : {&c1, &wp, &wrap}) {
    for (std::string end : {"", "\n", "\r\n"}) {
      std::string in = line + end + "next line\n", whole = filter(t, false, false, in);
      EXPECT_EQ(filter(t, false, false, in, 4096), whole) << t->name << " " << end.size();
      EXPECT_EQ(filter(t, true, true, in, 65536), filter(t, true, true, in)) << t->name;
    }
  }
  // A dot command line of any length is dropped whole under /W.
  EXPECT_EQ(filter(nullptr, false, true, ".pa " + line + "\nkept\n", 4096), "kept\n");
}

TEST(Lists, EmbeddedStringListFromLines) {
  filtra::Table ksic = filtra_test::shipped("KSIC.TBL");
  std::string in = "  love \n<God>\nlove\n\n; a semicolon\nthe Lord\n<b>x\n\\<i>\nlast";
  std::string list = filter(&ksic, false, false, in, 3);
  EXPECT_EQ(list, "love\n<God>\n\\; a semicolon\nthe Lord\n<b>x\n\\\\<i>\nlast\n");
  // Every text line reads back from the list as the same text.
  std::vector<filtra::Entry> want = {{"love", false},     {"God", true},   {"; a semicolon", false},
                                     {"the Lord", false}, {"<b>x", false}, {"\\<i>", false},
                                     {"last", false}};
  EXPECT_EQ(filtra::parseSearchList(list, "L"), want);
}

TEST(Lists, WordsOnlyListThroughC1AndC2) {
  filtra::Table c1 = filtra_test::shipped("C1.TBL"), c2 = filtra_test::shipped("C2.TBL");
  std::string words =
      filter(&c1, false, false, "In the beginning, God's word;\nthe well-known end.\n");
  EXPECT_EQ(words, "In\nthe\nbeginning\nGod's\nword\nthe\nwell-known\nend\n");
  EXPECT_EQ(filter(&c2, false, false, words),
            "<In>\n<the>\n<beginning>\n<God's>\n<word>\n<well-known>\n<end>\n");
}

TEST(Lists, EveryWordKeptOncePastAnyCount) {
  filtra::Table c2 = filtra_test::shipped("C2.TBL");
  std::string in;
  for (int i = 1; i <= 20000; ++i) in += "w" + std::to_string(i) + "\nw1\n";
  std::string out = filter(&c2, false, false, in);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 20000);
  EXPECT_EQ(out.substr(0, 10), "<w1>\n<w2>\n");
  EXPECT_EQ(out.substr(out.size() - 9), "<w20000>\n");
}

}  // namespace

namespace {

enum class To { Sink, Placed, Given };

// What convertInParallel gives for a text read from a pipe (written by a thread) or a file,
// handed to a sink, placed by the workers into a file that standard output is, or given as
// pages to a pipe that standard output is.
std::string inParallel(const filtra::Table* t, bool ascii, const std::string& in, unsigned workers,
                       size_t block, bool fromPipe, To to = To::Sink) {
  int fds[2];
  std::thread writer;
  if (fromPipe) {
    EXPECT_EQ(::pipe(fds), 0);
    writer = std::thread([&] {
      for (size_t i = 0; i < in.size();) {
        ssize_t n = ::write(fds[1], in.data() + i, std::min<size_t>(in.size() - i, 3000));
        if (n <= 0) break;
        i += static_cast<size_t>(n);
      }
      ::close(fds[1]);
    });
  } else {
    FILE* f = std::tmpfile();
    std::fwrite(in.data(), 1, in.size(), f);
    std::fflush(f);
    fds[0] = ::dup(fileno(f));
    std::fclose(f);
    ::lseek(fds[0], 0, SEEK_SET);
  }
  const size_t mapFrom = 0;  // a file of any size is mapped, as a large one is
  std::string out;
  auto sink = [&](std::string_view s) { out.append(s); };
  if (to == To::Given) {
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    std::thread reader([&] {
      char buf[4096];
      for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    });
    kit::Out::get().setFd(p[1]);
    filtra::convertInParallel(fds[0], t, ascii, false, workers, {kit::stdoutSink(), nullptr, true},
                              block, mapFrom);
    kit::Out::get().flush();
    kit::Out::get().setFd(1);
    ::close(p[1]);
    reader.join();
    ::close(p[0]);
  } else if (to == To::Placed) {
    int file = memFd("");
    {
      StdoutTo to(file);
      std::unique_ptr<kit::PlacedOut> p = kit::PlacedOut::open();
      EXPECT_TRUE(p);
      if (p)
        filtra::convertInParallel(fds[0], t, ascii, false, workers, {sink, p.get()}, block,
                                  mapFrom);
      if (p) p->finish();
    }
    out = fdText(file);
    ::close(file);
  } else {
    filtra::convertInParallel(fds[0], t, ascii, false, workers, {sink}, block, mapFrom);
  }
  if (writer.joinable()) writer.join();
  ::close(fds[0]);
  return out;
}

}  // namespace

TEST(Parallel, EveryThreadCountAndBlockSizeGivesTheOneThreadResult) {
  filtra::Table uc = filtra_test::shipped("UC.TBL"), lc = filtra_test::shipped("LC.TBL");
  filtra::Table greek =
      filtra::parseTable("case lower\nmap \"ΣΑ\" \"x\"\nword-final \"ς\" \"s\"\n", "T");
  std::string kjv;
  {
    std::ifstream f(std::string(QX_SOURCE_DIR) + "/tests/fixtures/kjv-slice.txt", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    kjv = ss.str().substr(0, 20000);
  }
  std::string cp437;  // the slice's letters as code page 437 bytes
  for (char c : kjv.substr(0, 5000)) cp437 += c == 'e' ? '\x82' : c == 'a' ? '\x84' : c;
  // Lines longer than a block, capital sigmas and UTF-8 characters at every offset.
  std::string sigmas, longLines = std::string(300, 'a') + "\n" + std::string(500, 'b');
  for (int i = 0; i < 200; ++i)
    sigmas += std::string(i % 7, 'A') + "ΑΣ ΣΑ" + (i % 2 ? "\n" : "é") + "Σ";
  longLines += "ΑΣ\n" + std::string(700, 'c') + "Σ" + std::string(900, 'd');
  const std::string texts[] = {kjv, cp437, sigmas, longLines, "", "\n\n\n", "no line end"};
  struct Case {
    const filtra::Table* table;
    bool ascii;
  } cases[] = {{&uc, false}, {&lc, false}, {&lc, true}, {nullptr, true}, {&greek, false}};
  for (const Case& c : cases) {
    for (const std::string& text : texts) {
      std::string want = filter(c.table, c.ascii, false, text, 4096);
      for (unsigned workers : {1u, 2u, 5u})
        for (size_t block : {1, 7, 100, 256, 65536})
          for (bool pipe : {false, true})
            for (To to : {To::Sink, To::Placed, To::Given})
              ASSERT_EQ(inParallel(c.table, c.ascii, text, workers, block, pipe, to), want)
                  << (c.table ? c.table->name : "NUL") << " ascii " << c.ascii << ", " << workers
                  << " workers, blocks of " << block << (pipe ? " from a pipe" : " from a file")
                  << (to == To::Placed  ? ", placed"
                      : to == To::Given ? ", given to a pipe"
                                        : "")
                  << ", text of " << text.size() << " bytes";
    }
  }
}

// Blocks of megabytes, given to a pipe a part at a time: parts are cut at line ends, and a line
// longer than a part is cut inside, through characters of two bytes and a sigma.
TEST(Parallel, LargeBlocksGivenToAPipeInPartsGiveTheOneThreadResult) {
  filtra::Table uc = filtra_test::shipped("UC.TBL"), lc = filtra_test::shipped("LC.TBL");
  std::string text;
  for (int i = 0; text.size() < (3 << 20); ++i) {
    text += "Line " + std::to_string(i) + " of the text\n";
    if (i % 20000 == 7) {
      text += "x";  // the two-byte characters start at an odd offset
      for (int k = 0; k < 200000; ++k) text += k % 1000 ? "é" : "ΑΣ ";
      text += "\n";
    }
  }
  for (const filtra::Table* t : {&uc, &lc}) {
    std::string want = filter(t, false, false, text, 4096);
    for (unsigned workers : {1u, 3u})
      ASSERT_EQ(inParallel(t, false, text, workers, size_t{1} << 20, false, To::Given), want)
          << t->name << ", " << workers << " workers";
  }
}

// A write that fails while the workers convert a mapped text: the failure comes out of the run
// once every worker has stopped, none reading the text after its mapping is gone (which would
// end the process with a signal).
TEST(Parallel, AFailedWriteStopsTheWorkersBeforeTheMappedTextGoes) {
  filtra::Table uc = filtra_test::shipped("UC.TBL");
  std::string text;
  for (int i = 0; text.size() < (4 << 20); ++i)
    text += "Line " + std::to_string(i) + " of the text\n";
  FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
  for (int round = 0; round < 20; ++round) {
    int fd = ::dup(fileno(f));
    ::lseek(fd, 0, SEEK_SET);
    size_t pieces = 0;
    auto failing = [&](std::string_view) {
      if (++pieces > static_cast<size_t>(round % 3))
        throw kit::Failure("standard output", "write error: file too large");
    };
    EXPECT_THROW(
        filtra::convertInParallel(fd, &uc, false, false, 4, {failing}, size_t{64} << 10, 0),
        kit::Failure);
    ::close(fd);
  }
  std::fclose(f);
}

TEST(Parallel, OnlyTablesThatIgnoreLineEndsSplitByLines) {
  struct Case {
    std::string table;
    bool wordstar, splits;
  } cases[] = {
      {"case upper\n", false, true},
      {"map \"ab\" \"c\"\n", false, true},
      {"map \"a\\nb\" \"c\"\n", false, false},  // a replacement across a line end
      {"drop \"\\n\"\n", false, false},
      {"word-final \"\\n\" \"x\"\n", false, false},
      {"code x80 2\n", false, false},
      {"case upper\nwrap 40\n", false, false},
      {"words\n", false, false},
      {"case upper\n", true, false},
  };
  for (const Case& c : cases) {
    filtra::Table t = filtra::parseTable(c.table, "T");
    filtra::Filter f(&t, false, c.wordstar, [](std::string_view) {});
    EXPECT_EQ(f.splitsByLines(), c.splits) << c.table;
  }
}
