// KARTO's table: each character that occurs, shown as itself or by name, with its code, count,
// share and bar, in rows that fit 80 columns; the program around it.
#include "kit/karto/karto.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdio>

#include "dosfs/dosfs.h"
#include "kit/common/text.h"

namespace karto {

// Has countChars tally the whole input on the workers and prints only afterwards, since a bar can
// be scaled only once the largest count is known. main picks the input and hands the finished
// Tally to writeTable, which finds that maximum and passes it with the total to row for each
// character. row takes its first column from shownAs and pads it by display width. The text is
// collected in a string and reaches the sink in pieces.
const kit::ToolInfo kInfo = {
    "karto", "character frequency table and graph",
    "Usage: KARTO file    the character frequency table and graph of the file\n"
    "       KARTO QX      sign on\n"
    "Each character that occurs, in code order, with its count, its share of all\n"
    "characters and a bar scaled to the most frequent one; control characters and\n"
    "the blank are shown by name. UTF-8 is read as such, other bytes as code page\n"
    "437. Without a file the text is read from standard input; wildcards count\n"
    "every matching file together. The table goes to standard output:\n"
    "  KARTO NOVEL.TXT >CHARFREQ.GRF\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 a usage error.\n"};

namespace {

// A full bar follows 38 columns of text, 7 for the character and 31 for the numbers, so it ends at
// column 78.
constexpr size_t kBarWidth = 40;
constexpr size_t kCharColumn = 7;

const char* const kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                       "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                       "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                       "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// What the character column shows: the character, or a name for what has no visible form.
std::string shownAs(char32_t cp) {
  if (cp < 0x20) return kControlNames[cp];
  if (cp == 0x20) return "SPACE";
  // These names must come before the category lookup, which would give only CTRL for DEL, BLANK
  // for NBSP and FORMAT for SHY and BOM.
  if (cp == 0x7F) return "DEL";
  if (cp == 0xA0) return "NBSP";
  if (cp == 0xAD) return "SHY";
  if (cp == 0xFEFF) return "BOM";
  std::string s;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_CC:
      return "CTRL";
    case UTF8PROC_CATEGORY_CF:
      return "FORMAT";
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return "BLANK";
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_CS:
      return "?";
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
      kit::appendUtf8(s, 0x25CC);  // a mark is shown on a dotted circle
      break;
    default:
      break;
  }
  kit::appendUtf8(s, cp);
  return s;
}

std::string row(const CharCount& c, uint64_t total, uint64_t most) {
  std::string shown = shownAs(c.cp);
  size_t width = kit::displayWidth(shown);
  // Padding goes by columns, not bytes, since one UTF-8 character can take several bytes; a form
  // of 7 columns or more still gets one blank.
  shown.append(width < kCharColumn ? kCharColumn - width : 1, ' ');
  char code[16], nums[64];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.cp));
  double share = total ? 100.0 * static_cast<double>(c.count) / static_cast<double>(total) : 0;
  std::snprintf(nums, sizeof nums, " %-8s%12llu %6.2f%%  ", code,
                static_cast<unsigned long long>(c.count), share);
  // Adding half of most before the division rounds to the nearest block: a count of 1 against 3
  // gives (40 + 1.5) / 3 = 13.8, cut to 13. most cannot be 0 here, as writeTable took this row's
  // count into it.
  size_t bar = static_cast<size_t>(
      (static_cast<double>(c.count) * kBarWidth + static_cast<double>(most) / 2) /
      static_cast<double>(most));
  std::string line = shown + nums;
  // A count too small for half a block still shows one.
  for (size_t i = 0; i < std::max<size_t>(bar, 1); ++i) line += "\u2588";
  return line + "\n";
}

}  // namespace

void writeTable(const Tally& tally, const std::string& name, const kit::Sink& sink) {
  const std::string title = "Character frequency of ";
  std::string out = title + kit::fitFromEnd(name, 80 - title.size()) + "\n\n";  // one row
  out += "Char    Code           Count   Share  Graph\n";
  uint64_t most = 0;
  for (const auto& c : tally.chars) most = std::max(most, c.count);
  for (const auto& c : tally.chars) {
    out += row(c, tally.total, most);
    // Rows leave in pieces of about 64 KiB; what remains goes out with the totals, even when there
    // are no rows.
    if (out.size() >= (1 << 16)) sink(out), out.clear();
  }
  char totals[160];
  std::snprintf(totals, sizeof totals, "\nCharacters: %llu   Distinct: %zu   Bytes: %llu\n",
                static_cast<unsigned long long>(tally.total), tally.chars.size(),
                static_cast<unsigned long long>(tally.bytes));
  sink(out + totals);
}

int main(const kit::Args& args) {
  // QX in either case is taken before any file is opened, so a bare QX never names a file.
  if (args.switches.empty() && args.words.size() == 1 && dosfs::upper(args.words[0]) == "QX") {
    kit::signOn(kInfo);
    return 0;
  }
  if (!args.switches.empty()) kit::usageError("unknown switch /" + args.switches[0]);
  if (args.words.size() > 1) kit::usageError("one file name expected");
  std::string name = args.words.empty() ? "-" : args.words[0];
  kit::ChunkSource text(kit::openAll(name));
  Tally t = countChars(text, kit::workerCount());
  writeTable(t, name == "-" ? "standard input" : name, kit::stdoutSink());
  return 0;
}

}  // namespace karto
