// The corpus index behind the corpus tools: offered once for a large corpus, built by KORPIX /X
// beside the results, handed to every tool in place of the corpus while the corpus is as it was,
// and offered again when the corpus has changed.
#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "console/answers.h"
#include "corpus/corpus.h"
#include "files/outcome.h"
#include "files/screens.h"
#include "shell/routines.h"

namespace corpus {

namespace {

// The corpus's files as they are now: host paths in a stable order, and their stamps.
struct Files {
  std::vector<std::string> paths;
  std::vector<console::FileStamp> stamps;
  uint64_t bytes = 0;
};

Files filesOf(const shell::Session& s, const std::string& input) {
  Files f;
  dosfs::Search found = s.con.findFiles(input);
  if (found.error != dosfs::Error::None) return f;
  for (const dosfs::Entry& e : found.entries) {
    if (e.isDir) continue;
    std::string path = found.hostDir + "/" + e.hostName;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    f.paths.push_back(path);
    f.stamps.push_back(
        {static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
         static_cast<uint64_t>(st.st_size)});
    f.bytes += static_cast<uint64_t>(st.st_size);
  }
  return f;
}

bool sameStamp(const console::FileStamp& a, const console::FileStamp& b) {
  return a.modifiedNs == b.modifiedNs && a.size == b.size;
}

bool sameStamps(const std::vector<console::FileStamp>& a,
                const std::vector<console::FileStamp>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameStamp);
}

shell::CorpusIndex* entryOf(shell::Session& s, const Files& f) {
  for (shell::CorpusIndex& e : s.corpusIndexes)
    if (e.files == f.paths) return &e;
  return nullptr;
}

// Whether the index an entry names is still the file the build left.
bool indexKept(const shell::Session& s, const shell::CorpusIndex& e) {
  auto now = s.con.fileStamp(e.index);
  return now && sameStamp(*now, e.indexStamp);
}

bool isIndexName(const std::string& input) {
  std::string upper = console::upperCase(input);
  return upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".KIX") == 0;
}

// KJV.TXT -> KJV.KIX on the default drive; a name with wildcards -> CORPUS.KIX.
std::string indexNameFor(const shell::Session& s, const std::string& input) {
  size_t cut = input.find_last_of("\\/:");
  std::string base = input.substr(cut == std::string::npos ? 0 : cut + 1);
  base = base.substr(0, base.find('.'));
  if (base.empty() || dosfs::hasWildcards(base)) base = "CORPUS";
  return s.st.defaultDrive + console::upperCase(base.substr(0, 8)) + ".KIX";
}

// "4 MB" for what the question shows; at least 1.
std::string megabytes(uint64_t bytes) {
  return std::to_string(std::max<uint64_t>(1, (bytes + (1 << 19)) >> 20)) + " MB";
}

// The build's time, from about 16 MB/s a core (4 s a gigabyte measured on 15 cores).
std::string expectedTime(uint64_t bytes) {
  const double cores = std::max(1u, std::thread::hardware_concurrency());
  const auto seconds = static_cast<uint64_t>(static_cast<double>(bytes) / (cores * 16e6) + 0.999);
  if (seconds < 2) return "about a second";
  if (seconds < 120) return "about " + std::to_string(seconds) + " seconds";
  return "about " + std::to_string((seconds + 30) / 60) + " minutes";
}

// A name cut to the width of the dialog box.
std::string fitted(const std::string& name, size_t width) {
  return name.size() <= width ? name : "..." + name.substr(name.size() - (width - 3));
}

bool askToIndex(shell::Session& s, const std::string& input, const std::string& index,
                uint64_t bytes, bool again) {
  const shell::Palette& p = s.pal();
  shell::drawDialogBox(s);
  s.colors(p.BLUE_FG, p.WHITE_BG);
  s.at(14, 18, fitted(input, 36) + " (" + megabytes(bytes) + ")");
  s.at(15, 18,
       again ? "has changed since it was indexed. Indexing"
             : "can be indexed: every tool then answers at");
  s.at(16, 18,
       again ? "it again takes " + expectedTime(bytes) + ","
             : "once. It takes " + expectedTime(bytes) + ",");
  s.at(17, 18, "into " + index + ".");
  s.colors(p.RED_FG, p.WHITE_BG);
  s.at(19, 18, again ? "Index it again? (Y/N)" : "Index this corpus? (Y/N)");
  return console::upperCase(s.con.waitKey()) == "Y";
}

// Runs KORPIX /X; true when the index was written. A failure leaves KORPIX's message in view.
bool build(shell::Session& s, const std::string& input, const std::string& index) {
  const shell::Palette& p = s.pal();
  files::filesFrame(s);
  files::panelText(s, 16, 4, p.LIGHT_MAGENTA_FG,
                   "INDEXING " + fitted(input, 40) + " into " + index);
  files::WriteCheck check(s.con, index);
  s.colors(p.GRAY_FG, p.LIGHT_MAGENTA_BG);
  s.con.moveCursor(23, 1);  // KORPIX's progress line, below the panel
  s.run("KORPIX /X " + console::fileWord(input) + " >" + index);
  auto stamp = s.con.fileStamp(index);
  if (check.written() && stamp && stamp->size > 0) return true;
  shell::waitContinueTop(s);
  return false;
}

}  // namespace

std::string corpusToRead(shell::Session& s, const std::string& input) {
  if (isIndexName(input)) return input;
  Files f = filesOf(s, input);
  if (f.paths.empty() || f.bytes < kIndexFrom) return input;
  shell::CorpusIndex* e = entryOf(s, f);
  bool again = false;
  if (e) {
    if (e->index.empty()) return input;  // the user chose the text
    // An index gone or written over since is offered as if there had been none.
    if (indexKept(s, *e)) {
      if (sameStamps(e->stamps, f.stamps)) return e->index;
      again = true;
    }
  }
  const std::string index = e && !e->index.empty() ? e->index : indexNameFor(s, input);
  if (!e) e = &s.corpusIndexes.emplace_back(shell::CorpusIndex{f.paths, {}, "", {}});
  e->index.clear();
  if (!askToIndex(s, input, index, f.bytes, again) || !build(s, input, index)) return input;
  // The corpus as it was when the build began: a change made while it ran counts as a change.
  e->stamps = f.stamps;
  e->index = index;
  e->indexStamp = *s.con.fileStamp(index);
  // (Another corpus whose index had this name sees the file changed, and is offered it again.)
  // F5 names the results without their drive.
  const std::string shown = index.size() > 2 && index[1] == ':' ? index.substr(2) : index;
  if (std::find(s.corpusResults.begin(), s.corpusResults.end(), shown) == s.corpusResults.end())
    s.corpusResults.push_back(shown);
  return index;
}

std::string indexedName(shell::Session& s, const std::string& name) {
  if (name.empty() || isIndexName(name)) return name;
  Files f = filesOf(s, name);
  const shell::CorpusIndex* e = entryOf(s, f);
  if (!e || e->index.empty() || !indexKept(s, *e) || !sameStamps(e->stamps, f.stamps)) return name;
  return e->index;
}

}  // namespace corpus
