// COPY: one file, the files a wildcard matches, or "a+b c" concatenation; devices as source
// or destination. A destination is written to a new file in its directory that replaces the
// old one at the end, so a failed copy or "COPY A+B B" never loses what was there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "doscmd/commands.h"
#include "doscmd/copy_target.h"
#include "doscmd/filetree.h"
#include "doscmd/messages.h"
#include "doscmd/text.h"

namespace doscmd {
namespace {

struct CopyArgs {
  std::vector<std::string> sources;  // joined by "+"
  std::optional<std::string> dest;
  bool binary = false, plus = false;
};

// Splits the words at "+" and takes the switches out; a message on a usage error.
std::string parseCopy(const Args& a, CopyArgs& c) {
  for (const std::string& s : a.switches)
    if (s == "B") c.binary = true;
  std::vector<std::string> tokens;
  for (const std::string& n : a.names)
    for (size_t start = 0, i = 0; i <= n.size(); ++i) {
      if (i < n.size() && n[i] != '+') continue;
      if (i > start) tokens.push_back(n.substr(start, i - start));
      if (i < n.size()) tokens.push_back("+");
      start = i + 1;
    }
  std::vector<std::vector<std::string>> groups;
  bool join = false;
  for (const std::string& t : tokens) {
    if (t == "+") {
      c.plus = join = true;
    } else if (join && !groups.empty()) {
      groups.back().push_back(t);
      join = false;
    } else {
      groups.push_back({t});
      join = false;
    }
  }
  if (groups.empty()) return std::string(msg::kRequiredParameter);
  if (groups.size() > 2 || (groups.size() == 2 && groups[1].size() > 1))
    return std::string(msg::kTooManyParameters);
  c.sources = groups[0];
  if (groups.size() == 2) c.dest = groups[1][0];
  return "";
}

std::string summaryLine(size_t n) {
  return padLeft(std::to_string(n), 9) + std::string(msg::kFilesCopied);
}

// The source spec's drive and path as typed, for echoing names.
std::string shownPrefix(const std::string& spec) {
  auto cut = spec.find_last_of("\\/:");
  return cut == std::string::npos ? "" : dosfs::upper(spec.substr(0, cut + 1));
}

std::vector<Source> expand(const ShellState& sh, const std::string& spec, dosfs::Error& err) {
  std::vector<Source> out;
  if (auto dev = deviceName(spec)) {
    out.push_back({*dev, *dev, *dev, true});
    return out;
  }
  dosfs::Search s = dosfs::findFiles(sh.drives, spec);
  err = s.error;
  for (const dosfs::Entry& e : s.entries)
    if (!e.isDir)
      out.push_back({s.hostDir + "/" + e.hostName, shownPrefix(spec) + e.shortName, e.hostName,
                     false, dosfs::hasWildcards(spec)});
  return out;
}

int cmdCopy(ShellState& sh, const Stage&, const Args& a, Io& io) {
  CopyArgs c;
  if (std::string e = parseCopy(a, c); !e.empty()) return io.usage(e);
  bool wild = false;
  for (const std::string& s : c.sources) wild = wild || dosfs::hasWildcards(s);
  CopyTarget target(sh, io, c.dest);
  if (!target.error().empty()) return io.usage(target.error());
  bool concat =
      c.sources.size() > 1 || (c.plus && !c.dest) || (wild && c.dest && target.isSingleFile());
  if (concat && !c.dest && c.sources.size() == 1) {  // "COPY FILE+"
    io.fail(msg::kCopyOntoItself);
    io.out->line(summaryLine(0));
    return 1;
  }
  std::vector<Source> sources;
  dosfs::Error err = dosfs::Error::None;
  for (const std::string& spec : c.sources) {
    if (auto dev = deviceName(spec); dev && (isPrinter(*dev) || unattachedDevice(*dev))) {
      io.fail(msg::fillIn(msg::kReadFault, *dev));  // nothing to read behind it
      io.out->line(summaryLine(0));
      return 1;
    }
    std::vector<Source> found = expand(sh, spec, err);
    if (found.empty() && !concat) {
      io.fail(err == dosfs::Error::InvalidDrive ? std::string(msg::kInvalidDrive)
                                                : pathError(err, spec));
      io.out->line(summaryLine(0));
      return 1;
    }
    sources.insert(sources.end(), found.begin(), found.end());
  }
  bool all = overwriteWithoutAsking(sh, a);  // /Y, /-Y, COPYCMD, or inside a batch file
  auto ask = [&](const std::string& shown) { return askOverwrite(io, shown, all); };
  size_t copied =
      concat ? target.concatenate(sources, c.binary, ask) : target.copyEach(sources, wild, ask);
  if (interrupted) return 1;  // Ctrl-C ends COPY at once, with nothing written
  io.out->line(summaryLine(copied));
  return target.failed() ? 1 : 0;
}

}  // namespace

extern const InternalCommand kCopy = {
    .name = "COPY",
    .run = cmdCopy,
    .switches = "A B V Y -Y",
    .help =
        "Copies one or more files to another location.\n\n"
        "COPY [/Y|/-Y] [/A | /B] source [/A | /B] [+ source [/A | /B] [+ ...]]\n"
        "     [destination [/A | /B]] [/V]\n\n"
        "  source       Specifies the file or files to be copied.\n"
        "  /A           Indicates an ASCII text file.\n"
        "  /B           Indicates a binary file.\n"
        "  /V           Verifies that new files are written correctly.\n"
        "  destination  Specifies the directory and/or filename for the new file(s).\n"
        "  /Y           Suppresses prompting to confirm you want to overwrite an\n"
        "               existing destination file.\n"
        "  /-Y          Causes prompting to confirm you want to overwrite an\n"
        "               existing destination file.\n",
};

}  // namespace doscmd
