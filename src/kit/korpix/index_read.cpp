// Reading the corpus index: the file mapped, its table of sections and the corpus it names
// checked at once, every list checked as it is read; whether its corpus is still as indexed.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "dosfs/dosfs.h"
#include "kit/common/text.h"
#include "kit/korpix/corpus.h"
#include "kit/korpix/index.h"
#include "kit/korpix/index_io.h"
#include "kit/korpix/lists.h"

namespace korpix {
namespace {

// Reads the corpus section's varints and strings, refusing to read past its end.
class Fields {
 public:
  explicit Fields(std::string_view s) : p_(s.data()), end_(s.data() + s.size()) {}
  // The low seven bits come first, and a byte below 0x80 ends the number: bytes AC 02 give 0x2C +
  // (2 << 7) = 300. Ten bytes is the limit, since the shift must stay below 64; a number still
  // unfinished after them is refused like one that runs past the end.
  uint64_t number() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (p_ == end_) throw IndexDamaged{"its corpus cannot be read", nullptr};
      auto b = static_cast<uint8_t>(*p_++);
      v |= uint64_t{b & 0x7Fu} << shift;
      if (b < 0x80) return v;
    }
    throw IndexDamaged{"its corpus cannot be read", nullptr};
  }
  std::string text() {
    uint64_t n = number();
    // The length is compared with the bytes left, not added to p_, because a huge length would
    // carry the pointer out of the section before any comparison.
    if (n > static_cast<uint64_t>(end_ - p_))
      throw IndexDamaged{"its corpus cannot be read", nullptr};
    std::string s(p_, static_cast<size_t>(n));
    p_ += n;
    return s;
  }
  bool over() const { return p_ == end_; }

 private:
  const char* p_;
  const char* end_;
};

// The fields are read in a fixed order, with no tags, so the order here must match how the section
// is written. What is thrown carries no corpus, and openIndexed then gives up, as it has no text
// to fall back on.
IndexedCorpus readCorpus(std::string_view s) {
  Fields f(s);
  IndexedCorpus c;
  c.shownName = f.text(), c.hostDir = f.text(), c.pattern = f.text();
  c.tokens = f.number();
  uint64_t n = f.number();
  uint64_t at = 0;
  for (uint64_t i = 0; i < n; ++i) {
    IndexedFile file;
    file.path = f.text(), file.name = f.text();
    file.size = f.number(), file.mtimeNs = static_cast<int64_t>(f.number());
    file.hash = f.number(), file.firstToken = f.number(), file.tokens = f.number();
    // The files' words must adjoin: after a first file of 100 words the second has to start at
    // position 100. fileOf searches on these starts and counts on it.
    if (file.firstToken != at) throw IndexDamaged{"its corpus cannot be read", nullptr};
    at += file.tokens;
    c.files.push_back(std::move(file));
  }
  // Bytes left over, a total that differs from the sum of the files, and a corpus of no files are
  // all refused; fileOf needs at least one file to answer with.
  if (!f.over() || at != c.tokens || c.files.empty())
    throw IndexDamaged{"its corpus cannot be read", nullptr};
  return c;
}

// Copied through memcpy because p need not be aligned for a 64-bit read.
uint64_t load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

int64_t mtimeOf(const struct stat& st) {
  return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

// Runs the real scanning, folding and hashing over a fixed text and hashes the results. The value
// is compared with the one in the index's trailer, so a change in those routines, in the probe or
// in what is mixed here makes existing indexes refused and their text read instead.
uint64_t ruleFingerprint() {
  // A text with what the rules decide: joined words, abbreviations, sentence ends behind quotes
  // and brackets, case in several scripts, code page 437 bytes, CR LF, a lone CR, a long run.
  static const std::string probe =
      "Mr. Smith's well-known caf\xc3\xa9 (na\xc3\xafve) said: \"Done!\" Then? 3-4 don't\r\n"
      "\xce\x9b\xce\x8c\xce\x93\xce\x9f\xce\xa3 \xce\xbb\xcf\x8c\xce\xb3\xce\xbf\xcf\x82 "
      "STRASSE stra\xc3\x9f"
      "e e.g. this.\xc2\xa0Next\xe2\x80\xa8line caf\x82 K\x94ln\rlone\n"
      "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9"
      "\xe3\x83\x88 \xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2 end.) \xc3\x89T\xc3\x89 it's\x1a";
  std::string all;
  auto mix = [&](uint64_t v) { all.append(reinterpret_cast<const char*>(&v), 8); };
  mix(kix::kVersion);
  // Scanned once as spelled and once folded, with a fresh vocabulary each time, so that the ids of
  // one pass don't depend on the other.
  for (bool fold : {false, true}) {
    Vocab v;
    Tokens t;
    kit::Chunk ch{probe, 0, 0, false, false};
    Options o;
    o.fold = fold;
    scanChunk(ch, o, kWords | kSentences | kHashes | kOffsets, v, t);
    for (size_t i = 0; i < t.ids.size(); ++i) {
      all += v.table.word(t.ids[i]);
      mix(t.ends[i]), mix(t.at[i]), mix(t.hashes[i]);
    }
  }
  // The zero byte keeps word borders in the hash: without it "ab" "c" and "a" "bc" would look the
  // same.
  kit::forEachWord(probe, [&](std::string_view w, size_t) { all += foldCase(w) + '\0'; });
  PartCounter parts;
  // Squares modulo 701 make a stream in which words recur, so the parts' type ratios depend on how
  // repeats are counted.
  for (uint64_t i = 0; i < 2500; ++i) parts.add(kit::hashWord(std::to_string(i * i % 701)));
  // The sum of ratios is cut to six decimals, so a difference in the last bits of the floating
  // point sum seldom alters the fingerprint.
  mix(parts.parts), mix(static_cast<uint64_t>(parts.ratioSum * 1e6));
  return kit::hashWord(all);
}

// Returns null when the file is no index at all, and throws IndexDamaged when it is one that
// cannot be used. The caller keeps fd and closes it; the mapping made here stays valid after that.
std::unique_ptr<Index> Index::open(int fd, const std::string& shownName) {
  struct stat st;
  char pre[kix::kPreamble];
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::pread(fd, pre, sizeof pre, 0) != static_cast<ssize_t>(sizeof pre) ||
      std::memcmp(pre, kix::kMagic, sizeof kix::kMagic) != 0)
    return nullptr;
  // The corpus first: a cut, newer or foreign-rule index still says what its text is.
  uint32_t version, corpusBytes;
  // The preamble holds the magic, then the version at byte 8, the length of the corpus section at
  // 12 and its hash at 16; the section itself follows.
  std::memcpy(&version, pre + 8, 4);
  std::memcpy(&corpusBytes, pre + 12, 4);
  auto size = static_cast<size_t>(st.st_size);
  // The length is not yet checked, so the buffer is held to the file's size; a damaged length
  // could otherwise ask for up to 4 GB.
  std::string corpus(std::min<size_t>(corpusBytes, size), '\0');
  // The order of the tests matters: the length must fit the file before the bytes are read, and
  // the bytes must be read before they are hashed.
  if (corpusBytes > size - kix::kPreamble ||
      ::pread(fd, corpus.data(), corpus.size(), kix::kPreamble) !=
          static_cast<ssize_t>(corpus.size()) ||
      kix::sectionHash(corpus) != load64(pre + 16))
    throw IndexDamaged{"it does not say what its text is", nullptr};
  // Shared, because from here on each refusal carries the corpus along, and openIndexed reads the
  // text from it.
  auto known = std::make_shared<IndexedCorpus>(readCorpus(corpus));
  if (version > kix::kVersion)
    throw IndexDamaged{"it is of a newer format (" + std::to_string(version) + ")", known};
  if (version != kix::kVersion) throw IndexDamaged{"it is of an older format", known};
  // readToc looks for the trailer at a fixed distance from the end, which would lie before the
  // mapping or inside the corpus in a shorter file.
  if (size < kix::kPreamble + corpusBytes + kix::kTrailer)
    throw IndexDamaged{"it is cut short", known};
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) throw IndexDamaged{"it cannot be read: " + kit::systemReason(errno), known};
  std::unique_ptr<Index> ix(new Index());
  // base_ and size_ are set before anything below can throw, so the destructor unmaps the file
  // when the index is refused.
  ix->base_ = static_cast<const char*>(p), ix->size_ = size, ix->shownName_ = shownName;
  ix->corpus_ = *known;
  try {
    // The table comes first because it checks the trailer's end mark, and only then is the
    // trailer's first field worth comparing as a fingerprint. Sections are loaded last, through
    // the table.
    ix->readToc();
    if (load64(ix->base_ + size - kix::kTrailer) != ruleFingerprint())
      throw IndexDamaged{"it was made under other word rules", nullptr};
    ix->load();
  } catch (IndexDamaged& d) {
    // Gives the corpus to failures thrown without one, such as the one about word rules.
    d.corpus = known;
    throw;
  }
  return ix;
}

// The trailer holds the fingerprint at byte 0, the table's offset at 8, its number of entries at
// 16, its hash at 24, the size of the whole file at 32 and the end mark at 40.
void Index::readToc() {
  const char* t = base_ + size_ - kix::kTrailer;
  // The recorded size must equal the real one, so a file cut or lengthened after writing is
  // refused even if these bytes happen to end in the mark.
  if (std::memcmp(t + 40, kix::kEndMagic, 8) != 0 || load64(t + 32) != size_)
    damaged("it is cut short or damaged");
  uint64_t tocAt = load64(t + 8), tocCount = load64(t + 16);
  // The entries, 32 bytes each, must end exactly where the trailer starts. The cap on their number
  // keeps the product small, at most 32000 bytes.
  if (tocAt < kix::kPreamble || tocCount > 1000 || tocAt + tocCount * 32 != size_ - kix::kTrailer ||
      kix::sectionHash({base_ + tocAt, tocCount * 32}) != load64(t + 24))
    damaged("its table of sections is damaged");
  for (uint64_t i = 0; i < tocCount; ++i) {
    const char* e = base_ + tocAt + i * 32;
    Entry en{};
    std::memcpy(&en.id, e, 4);
    en.offset = load64(e + 8), en.size = load64(e + 16), en.hash = load64(e + 24);
    // A section lies between the preamble and the table. Its size is compared with the room left
    // after its offset, as offset + size could overflow; the offset is tested first so that the
    // subtraction cannot wrap.
    if (en.offset < kix::kPreamble || en.offset > tocAt || en.size > tocAt - en.offset)
      damaged("its table of sections is damaged");
    toc_.push_back(en);
  }
}

// Needs toc_ from readToc. The page hashes and checked_ must be set up before the first call of
// need(), which uses both; the sizes are then compared with one another so that word ids and fold
// groups can index the sections.
void Index::load() {
  // The table of page hashes is checked whole; every other section page by page as it is read.
  pageHash_ = section(kix::kPageHash, 4);
  // section() gives only the bytes, so the entry is looked up again for its hash.
  for (const Entry& e : toc_)
    if (e.id == kix::kPageHash && kix::sectionHash(pageHash_) != e.hash)
      damaged("its table of hashes is damaged");
  pages_ = pageHash_.size() / 4;
  // The pages are counted from the start of the file and must reach the table of hashes, or bytes
  // before it would have no hash to be checked against.
  if (pages_ * kix::kPage < static_cast<size_t>(pageHash_.data() - base_))
    damaged("its table of hashes is damaged");
  // Each flag starts at 0, meaning that the page has not been checked yet.
  checked_ = std::make_unique<std::atomic<uint8_t>[]>(pages_);
  std::string_view stats = section(kix::kStats, 8);
  if (stats.size() != sizeof stats_) damaged("its figures are damaged");
  need(stats.data(), stats.size());
  std::memcpy(stats_, stats.data(), sizeof stats_);
  words_ = section(kix::kWords), wordOff_ = section(kix::kWordOff, 8);
  hashes_ = section(kix::kHashes, 8);
  count_ = section(kix::kCount, 8), files_ = section(kix::kFiles, 4);
  postOff_ = section(kix::kPostOff, 8), postings_ = section(kix::kPostings);
  foldWords_ = section(kix::kFoldWords), foldOff_ = section(kix::kFoldOff, 8);
  foldStart_ = section(kix::kFoldStart, 4), foldMembers_ = section(kix::kFoldMembers, 4);
  foldCount_ = section(kix::kFoldCount, 8), foldFiles_ = section(kix::kFoldFiles, 4);
  sentences_ = section(kix::kSentences), lines_ = section(kix::kLines);
  lineIdx_ = section(kix::kLineIdx, sizeof(kix::LinePoint));
  wordPoints_ = section(kix::kWordPoints, sizeof(kix::WordPoint));
  std::string_view lines = section(kix::kFileLines, 8);
  if (lines.size() != 8 * corpus_.files.size()) damaged("its sections do not fit together");
  for (size_t f = 0; f < corpus_.files.size(); ++f) corpus_.files[f].lines = at<uint64_t>(lines, f);
  // At least one offset is required because the counts below subtract one and would wrap around on
  // an empty section.
  if (wordOff_.size() < 8 || foldOff_.size() < 8) damaged("its words are damaged");
  // Offsets mark both ends of each word, so there is one more than there are words: 24 bytes are
  // three offsets and two words.
  types_ = static_cast<uint32_t>(wordOff_.size() / 8 - 1);
  folds_ = static_cast<uint32_t>(foldOff_.size() / 8 - 1);
  const uint64_t T = types_, F = folds_;
  // Arrays by word have T entries and arrays by fold group F, with one more where they hold
  // bounds. foldMembers_ has T because it lists the words of all groups one after another. The
  // eight bytes asked of the last two are cut off below.
  if (hashes_.size() != 8 * T || count_.size() != 8 * T || files_.size() != 4 * T ||
      postOff_.size() != 8 * (T + 1) || foldStart_.size() != 4 * (F + 1) ||
      foldMembers_.size() != 4 * T || foldCount_.size() != 8 * F || foldFiles_.size() != 4 * F ||
      postings_.size() < 8 || sentences_.size() < 8)
    damaged("its sections do not fit together");
  postings_.remove_suffix(8), sentences_.remove_suffix(8);  // the bytes a list may read past
}

Index::~Index() {
  if (base_) ::munmap(const_cast<char*>(base_), size_);
}

// Never returns, and callers count on that: section() has no return after it. The corpus is copied
// so that the exception can outlive the index.
void Index::damaged(const std::string& why) const {
  throw IndexDamaged{why, std::make_shared<IndexedCorpus>(corpus_)};
}

// Must be called on a range of the mapping before its bytes are used. Each page the range touches
// is hashed the first time: two bytes starting at kPage - 1 touch pages 0 and 1. Pages past pages_
// are passed over, as they have no hash.
void Index::need(const char* p, size_t n) const {
  if (n == 0) return;
  auto from = static_cast<size_t>(p - base_) / kix::kPage;
  auto to = (static_cast<size_t>(p - base_) + n - 1) / kix::kPage;
  for (size_t i = from; i <= to && i < pages_; ++i) {
    // Relaxed order is enough, as the flag publishes no other data. Two threads may both find 0
    // and hash the same page, which costs time but gives the same answer.
    if (checked_[i].load(std::memory_order_relaxed)) continue;
    size_t start = i * kix::kPage;
    // The last page stops where the table of hashes begins, so it may be shorter than kPage.
    size_t len =
        std::min<size_t>(kix::kPage, static_cast<size_t>(pageHash_.data() - base_) - start);
    uint32_t want;
    std::memcpy(&want, pageHash_.data() + 4 * i, 4);
    // Only the low 32 bits of the hash are stored for a page.
    if (static_cast<uint32_t>(kit::hashWord({base_ + start, len})) != want)
      damaged("a page of it is not as written");
    checked_[i].store(1, std::memory_order_relaxed);
  }
}

// elem is the size of one element; a section that is not a whole number of them is refused, so
// size / elem is exact for the callers.
std::string_view Index::section(uint32_t id, size_t elem) const {
  for (const Entry& e : toc_)
    if (e.id == id) {
      if (e.size % elem) damaged("a section has a wrong size");
      return {base_ + e.offset, e.size};
    }
  damaged("a section is missing");
}

// Reads the i-th T of a section, checking first that it lies inside and then that its page is as
// written. It is copied out because the section need not be aligned for T.
template <class T>
T Index::at(std::string_view s, size_t i) const {
  if ((i + 1) * sizeof(T) > s.size()) damaged("a list points outside itself");
  need(s.data() + i * sizeof(T), sizeof(T));
  T v;
  std::memcpy(&v, s.data() + i * sizeof(T), sizeof(T));
  return v;
}

namespace {
// The bytes [a, b) of a section, when they lie in it.
bool within(std::string_view s, uint64_t a, uint64_t b) {
  // a <= b matters as much as the end, since callers go on to use b - a as a length.
  return a <= b && b <= s.size();
}
}  // namespace

// Offsets id and id + 1 bound the word: with offsets 0, 3, 8 word 1 is the five bytes from 3. The
// view points into the mapping and ends with the index.
std::string_view Index::word(uint32_t id) const {
  uint64_t a = at<uint64_t>(wordOff_, id), b = at<uint64_t>(wordOff_, id + 1);
  if (!within(words_, a, b)) damaged("its words are damaged");
  need(words_.data() + a, b - a);
  return words_.substr(a, b - a);
}

std::string_view Index::foldWord(uint32_t g) const {
  uint64_t a = at<uint64_t>(foldOff_, g), b = at<uint64_t>(foldOff_, g + 1);
  if (!within(foldWords_, a, b)) damaged("its words are damaged");
  need(foldWords_.data() + a, b - a);
  return foldWords_.substr(a, b - a);
}

uint64_t Index::count(uint32_t id) const {
  return at<uint64_t>(count_, id);
}
uint32_t Index::files(uint32_t id) const {
  return at<uint32_t>(files_, id);
}
uint64_t Index::foldCount(uint32_t g) const {
  return at<uint64_t>(foldCount_, g);
}
uint32_t Index::foldFiles(uint32_t g) const {
  return at<uint32_t>(foldFiles_, g);
}

// Finds the first word whose hash is not below that of w, then compares spellings. Gives kNone
// when the word is not in the index.
uint32_t Index::find(std::string_view w) const {
  // The words lie in the order of their hashes, which are spread evenly.
  const uint64_t h = kit::hashWord(w);
  uint32_t lo = 0, hi = types_;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (at<uint64_t>(hashes_, mid) < h)
      lo = mid + 1;
    else
      hi = mid;
  }
  // Different words may share a hash and then lie side by side, so each of them is compared before
  // giving up.
  for (; lo < types_ && at<uint64_t>(hashes_, lo) == h; ++lo)
    if (word(lo) == w) return lo;
  return kNone;
}

// Folded words are searched by their bytes, not by hash, so they must lie in byte order. w is
// compared as given; it has to be folded already.
uint32_t Index::findFold(std::string_view w) const {
  uint32_t lo = 0, hi = folds_;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (foldWord(mid) < w)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < folds_ && foldWord(lo) == w ? lo : kNone;
}

// Turns the groups' member lists round into a group for each word, built at the first call and
// kept. Nothing locks the table while it is filled, so the first call must come before threads
// share the index; Keys makes it in its constructor, ahead of the threads.
const std::vector<uint32_t>& Index::foldOf() const {
  if (foldOf_.empty() && types_) {
    foldOf_.assign(types_, 0);
    for (uint32_t g = 0; g < folds_; ++g)
      for (uint32_t id : members(g)) foldOf_[id] = g;
  }
  return foldOf_;
}

std::vector<uint32_t> Index::members(uint32_t g) const {
  uint32_t a = at<uint32_t>(foldStart_, g), b = at<uint32_t>(foldStart_, g + 1);
  if (a > b || b > types_) damaged("its words are damaged");
  std::vector<uint32_t> out;
  for (uint32_t i = a; i < b; ++i) {
    uint32_t id = at<uint32_t>(foldMembers_, i);
    // Checked here because foldOf uses these ids as subscripts.
    if (id >= types_) damaged("its words are damaged");
    out.push_back(id);
  }
  return out;
}

// Appends to out without clearing it, so that the positions of several spellings can be gathered;
// they are in order only within one word, and a caller with several has to sort.
void Index::positions(uint32_t id, std::vector<uint64_t>& out) const {
  uint64_t a = at<uint64_t>(postOff_, id), b = at<uint64_t>(postOff_, id + 1);
  if (!within(postings_, a, b)) damaged("a word's positions are damaged");
  kix::ListReader r(postings_.data() + a, postings_.data() + b, count(id), tokens(), this);
  out.reserve(out.size() + r.size());
  for (uint64_t v; r.next(v);) out.push_back(v);
  // Tested after the loop because next() also stops at a damaged list, which would otherwise pass
  // for a short one.
  if (!r.whole()) damaged("a word's positions are damaged");
}

// The whole section is one list, its length taken from the figures. Damage shows only while it is
// read, so the caller must ask the reader about it, as SentenceEnds does with bad().
kix::ListReader Index::sentenceEnds() const {
  auto n = static_cast<uint64_t>(stats_[9]);
  return kix::ListReader(sentences_.data(), sentences_.data() + sentences_.size(), n, tokens(),
                         this);
}

// An empty file shares its start with the next one, and the last of equal starts is taken: with
// starts 0, 10, 10 and 10, 0, 5 words, position 10 is in file 2.
uint32_t Index::fileOf(uint64_t pos) const {
  const auto& f = corpus_.files;
  // The last file that starts at or before pos (the first when none does).
  size_t lo =
      kix::firstNotBelow(1, f.size(), [&](uint64_t i) { return f[i].firstToken <= pos; }) - 1;
  while (lo + 1 < f.size() && f[lo].firstToken + f[lo].tokens <= pos) ++lo;
  return static_cast<uint32_t>(lo);
}

kix::LinePoint Index::point(size_t i) const {
  kix::LinePoint p;
  if ((i + 1) * sizeof p > lineIdx_.size()) damaged("the line table is damaged");
  need(lineIdx_.data() + i * sizeof p, sizeof p);
  std::memcpy(&p, lineIdx_.data() + i * sizeof p, sizeof p);
  return p;
}

// The first entry point of a file, or the number of points when the file has none.
size_t Index::firstPoint(uint32_t file) const {
  return kix::firstNotBelow(0, lineIdx_.size() / sizeof(kix::LinePoint),
                            [&](uint64_t i) { return point(i).file < file; });
}

Index::Line Index::walk(size_t i, uint64_t skip, uint64_t pos) const {
  kix::LinePoint p = point(i);
  // A point's pairs end where the next point's begin, or with the section for the last point.
  uint64_t groupEnd = (i + 1) * sizeof p < lineIdx_.size() ? point(i + 1).data : lines_.size();
  if (!within(lines_, p.data, groupEnd)) damaged("the line table is damaged");
  need(lines_.data() + p.data, groupEnd - p.data);
  const char* c = lines_.data() + std::min<uint64_t>(p.data, lines_.size());
  const char* end = lines_.data() + groupEnd;
  Line l{p.line, p.byte, 0, p.token, 0};
  for (uint64_t i = 0;; ++i) {
    if (c >= end) damaged("the line table is damaged");
    l.tokens = kix::getVarint(c);
    if (c >= end) damaged("the line table is damaged");
    l.bytes = kix::getVarint(c);
    // A line without words never ends past pos unless it starts past it, so empty lines before the
    // word are stepped over.
    if (i == skip || l.firstToken + l.tokens > pos) break;
    ++l.number, l.byte += l.bytes, l.firstToken += l.tokens;
  }
  ++l.number;  // from 1
  return l;
}

// k counts from 0, while the line returned is numbered from 1. Each file has a point every
// kLinesPer lines, so line kLinesPer + 2 is reached from the file's second point by skipping two.
Index::Line Index::lineAt(uint32_t file, uint64_t k) const {
  size_t first = firstPoint(file) + k / kix::kLinesPer;
  kix::LinePoint p = point(first);
  // A k past the file's last line can land on a point of the next file, which this refuses.
  if (p.file != file || p.line != k - k % kix::kLinesPer) damaged("the line table is damaged");
  return walk(first, k % kix::kLinesPer);
}

Index::Line Index::lineOf(uint64_t pos) const {
  uint32_t f = fileOf(pos);
  // The last point of the file at or before pos (its first when none is).
  const size_t first = firstPoint(f);
  size_t n = kix::firstNotBelow(first, lineIdx_.size() / sizeof(kix::LinePoint), [&](uint64_t i) {
    kix::LinePoint p = point(i);
    return p.file == f && p.token <= pos;
  });
  // The search gives the first point beyond pos, so the one before it is wanted, but never one of
  // an earlier file.
  n = n > first ? n - 1 : first;
  kix::LinePoint p = point(n);
  if (p.file != f) damaged("the line table is damaged");
  // The skip keeps the walk within the lines of one point. It may therefore stop without reaching
  // pos, which the check below finds.
  Line l = walk(n, kix::kLinesPer - 1, pos);
  if (l.firstToken > pos || l.firstToken + l.tokens <= pos)
    damaged("the line table does not hold a word");
  return l;
}

// The section's end is not tested here, so the caller must keep i below the number of points.
kix::WordPoint Index::wordPoint(size_t i) const {
  kix::WordPoint w;
  need(wordPoints_.data() + i * sizeof w, sizeof w);
  std::memcpy(&w, wordPoints_.data() + i * sizeof w, sizeof w);
  return w;
}

// Gives the first point at or after word pos, or the number of points when there is none.
size_t Index::pointFrom(uint64_t pos) const {
  return kix::firstNotBelow(0, wordPoints_.size() / sizeof(kix::WordPoint),
                            [&](uint64_t i) { return wordPoint(i).token < pos; });
}

// A line is read in pieces cut at the word points inside it; start is the point a piece begins at,
// or SIZE_MAX for the line's beginning. With words 100 to 399 and points at 200 and 300, SIZE_MAX
// gives words 100 to 199, the first point 200 to 299 and the second 300 to 399.
Index::Piece Index::piece(uint32_t f, const Line& l, size_t start) const {
  const size_t points = wordPoints_.size() / sizeof(kix::WordPoint);
  const uint64_t lineEnd = l.firstToken + l.tokens, byteEnd = l.byte + l.bytes;
  Piece p{f, l, l.byte, l.bytes, l.firstToken, l.tokens};
  size_t next = start;
  if (start == SIZE_MAX) {
    next = pointFrom(l.firstToken);
  } else {
    kix::WordPoint w = wordPoint(start);
    if (w.token < l.firstToken || w.token >= lineEnd || w.byte < l.byte || w.byte >= byteEnd)
      damaged("the line table is damaged");
    p.byte = w.byte, p.firstToken = w.token, next = start + 1;
  }
  uint64_t endToken = lineEnd, endByte = byteEnd;
  if (next < points) {
    kix::WordPoint w = wordPoint(next);
    if (w.token > p.firstToken && w.token < lineEnd) {
      // Bytes must advance along with words, or the length computed below would be zero, wrap
      // around or run past the line.
      if (w.byte <= p.byte || w.byte >= byteEnd) damaged("the line table is damaged");
      endToken = w.token, endByte = w.byte;
    }
  }
  p.tokens = endToken - p.firstToken, p.bytes = endByte - p.byte;
  return p;
}

Index::Piece Index::pieceOf(uint64_t pos) const {
  Line l = lineOf(pos);
  size_t i = pointFrom(pos + 1);  // the points after pos; the one before it may start the piece
  // The point before may belong to an earlier line; then the piece starts at the line's beginning,
  // as no point lies between that and pos.
  bool inLine = i > 0 && wordPoint(i - 1).token >= l.firstToken;
  return piece(fileOf(pos), l, inLine ? i - 1 : SIZE_MAX);
}

// Moves p to the following piece, in the same line while it has words left and then in the next
// line. At the end of the file it returns false and leaves p as it was; it does not cross into
// another file.
bool Index::nextPiece(Piece& p) const {
  const uint64_t end = p.firstToken + p.tokens;
  if (end < p.line.firstToken + p.line.tokens) {
    // A piece that stops inside its line stops at a point, so searching for its end finds that
    // very point.
    p = piece(p.file, p.line, pointFrom(end));
    return true;
  }
  if (p.line.number >= corpus_.files[p.file].lines) return false;
  p = piece(p.file, lineAt(p.file, p.line.number), SIZE_MAX);
  return true;
}

// Without a pattern the files are the recorded paths, whether or not they still exist. With one
// the directory is listed again, so files added since are included and deleted ones are not;
// either the host name or the short name may match.
std::vector<std::string> currentFiles(const IndexedCorpus& c) {
  std::vector<std::string> now;
  if (c.pattern.empty()) {
    for (const IndexedFile& f : c.files) now.push_back(f.path);
    return now;
  }
  for (const dosfs::Entry& e : dosfs::listDirectory(c.hostDir))
    if (!e.isDir && (dosfs::matchWildcard(c.pattern, e.hostName) ||
                     dosfs::matchWildcard(c.pattern, e.shortName)))
      now.push_back(c.hostDir + "/" + e.hostName);
  return now;
}

// Says what differs from the indexed corpus, or gives an empty string when nothing does. The cheap
// tests come first, and a file's contents are read only when size and time leave it open.
std::string Index::changed() const {
  const auto& files = corpus_.files;
  for (const auto& path : currentFiles(corpus_))
    if (std::none_of(files.begin(), files.end(),
                     [&](const IndexedFile& f) { return f.path == path; }))
      return path.substr(path.rfind('/') + 1) + " was added";
  for (const IndexedFile& f : files) {
    struct stat st;
    if (::stat(f.path.c_str(), &st) != 0) return f.name + " is gone";
    if (static_cast<uint64_t>(st.st_size) != f.size) return f.name + " has changed";
    // Same size and same time are taken as unchanged, without reading the file.
    if (mtimeOf(st) == f.mtimeNs) continue;
    int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
    uint64_t h = 0;
    // A file merely touched or copied back with the same contents still counts as indexed; one
    // that cannot be opened or read counts as changed.
    bool same = fd >= 0 && contentHash(fd, h) && h == f.hash;
    if (fd >= 0) ::close(fd);
    if (!same) return f.name + " has changed";
  }
  return "";
}

// False means that the name is no index and the caller must open it as a text. True with ix set
// means a usable index; true with ix empty means that text now holds the opened files of the
// index's corpus, to be read instead.
bool openIndexed(const std::string& dosName, std::unique_ptr<Index>& ix, Corpus& text) {
  if (dosName == "-" || dosfs::hasWildcards(dosName)) return false;
  int fd = kit::openInput(dosName);
  std::shared_ptr<IndexedCorpus> corpus;
  std::string why;
  try {
    ix = Index::open(fd, dosName);
    ::close(fd);
    if (!ix) return false;
    std::string what = ix->changed();
    if (what.empty()) return true;
    why = "the corpus has changed since it was indexed (" + what + ")";
    // Copied before the reset, because the index owns the corpus.
    corpus = std::make_shared<IndexedCorpus>(ix->corpus());
    ix.reset();
  } catch (const IndexDamaged& d) {
    ::close(fd);
    ix.reset();
    why = "the index cannot be used: " + d.why;
    corpus = d.corpus;
  }
  // Without a corpus there are no names to open, so this ends in a failure where other refusals
  // only warn.
  if (!corpus) throw kit::Failure(dosName, why + ", and it does not say what its text is");
  std::string line = "korpix: " + dosName + ": " + why + "; reading the text instead\n";
  ssize_t n = ::write(2, line.data(), line.size());
  (void)n;
  // The files are listed as they are now, so a text that gained a file is read with it.
  for (const auto& path : currentFiles(*corpus)) {
    std::string name = path.substr(path.rfind('/') + 1);
    text.fds.push_back(kit::openHost(path, name));
    text.names.push_back(name);
    text.paths.push_back(path);
  }
  // Reached when the pattern no longer matches a file in its directory.
  if (text.fds.empty()) throw kit::Failure(corpus->shownName, "file not found");
  text.shownName = corpus->shownName;
  return true;
}

}  // namespace korpix
