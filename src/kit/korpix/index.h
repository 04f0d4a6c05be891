// The corpus index (KORPIX /X): every word of a corpus with the positions where it occurs, the
// words in text order with their sentence ends, the lines and the files, so that every list can
// be made without reading the whole text again. The index names its corpus and records each
// file's size, time and content hash, so that a changed corpus is noticed.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/common/tool.h"
#include "kit/korpix/index_list.h"
#include "kit/korpix/korpix.h"

namespace korpix {

// The index file's layout. A preamble (the magic and the version), the sections, a table of
// the sections and a trailer. Every number is little-endian; a position is the number of a word
// in the whole corpus, from 0. Every page of the sections carries a hash, checked the first
// time a query reads from it, so that a query reads only what it needs and damage is noticed.
namespace kix {

inline constexpr char kMagic[8] = {'Q', 'X', 'K', 'I', 'X', '\r', '\n', '\x1a'};
inline constexpr char kEndMagic[8] = {'Q', 'X', 'K', 'I', 'X', 'E', 'N', 'D'};
inline constexpr uint32_t kVersion = 2;
// The preamble: the magic, the version, the corpus section's size and hash. The corpus section
// follows it, so that a damaged or cut index still says what its text is.
inline constexpr size_t kPreamble = 24;
inline constexpr size_t kTrailer = 48;     // rules, toc offset, toc count, toc hash, size, magic
inline constexpr uint64_t kLinesPer = 64;  // lines between two entry points of the line table
inline constexpr uint64_t kPage = 4096;    // bytes of the index under one hash

enum Section : uint32_t {
  kCorpus = 1,   // the corpus's name, its files with their sizes, times and hashes
  kStats,        // doubles: the standardised TTR's sum and parts, then folded; a cut word; the
                 // words once and twice, then folded; the sentence ends
  kWords,        // the words in the order of their hashes, back to back
  kWordOff,      // u64[T+1]: where each word starts in kWords
  kHashes,       // u64[T]: each word's hash, in increasing order
  kCount,        // u64[T]: how often each word occurs
  kFiles,        // u32[T]: in how many files
  kPostOff,      // u64[T+1]: where each word's positions start in kPostings
  kPostings,     // each word's positions, as index_list.h writes a list; 8 bytes after the last
  kFoldWords,    // the case-folded words in byte order, back to back
  kFoldOff,      // u64[F+1]
  kFoldStart,    // u32[F+1]: where each folded word's spellings start in kFoldMembers
  kFoldMembers,  // u32[T]: the words that fold to each folded word, in order
  kFoldCount,    // u64[F]: how often each folded word occurs
  kFoldFiles,    // u32[F]: in how many files
  kSentences,    // the positions of the words that end a sentence, as a list; 8 bytes after it
  kLines,        // each line: varints (words starting in it, its bytes with the line end)
  kLineIdx,      // every kLinesPer-th line of each file: LinePoint
  kFileLines,    // u64[files]: the lines of each file
  kWordPoints,   // WordPoint: words in long lines where their words may be read from
  kPageHash,     // u32 per page of the index before this section: its hash
};

// A word inside a long line, after a blank, from which the line's words can be read on: one
// about every kLongLine bytes of such a line, so that no query reads a whole long line.
inline constexpr uint64_t kLongLine = 64 << 10;
struct WordPoint {
  uint64_t token;  // its position
  uint64_t byte;   // where it starts in its file
};

struct LinePoint {
  uint32_t file, pad;
  uint64_t line;   // its number in the file, from 0
  uint64_t token;  // the position of its first word (or of the next word)
  uint64_t byte;   // where it starts in the file
  uint64_t data;   // where its entry starts in kLines
};

// Hash of a section's bytes, taken 64 KiB at a time.
uint64_t sectionHash(std::string_view bytes);

}  // namespace kix

// One file of an indexed corpus as it was indexed.
struct IndexedFile {
  std::string path, name;  // the host path, the name the lists show
  uint64_t size = 0;
  int64_t mtimeNs = 0;
  uint64_t hash = 0;  // of the contents
  uint64_t firstToken = 0, tokens = 0, lines = 0;
};

// What the index says of its corpus.
struct IndexedCorpus {
  std::string shownName;  // the corpus as the user named it when indexing
  std::string hostDir;    // for a name with wildcards: the folder and the pattern
  std::string pattern;
  std::vector<IndexedFile> files;
  uint64_t tokens = 0;
};

// The hash of a file's contents as the index records it; false when it cannot be read.
bool contentHash(int fd, uint64_t& hash);

// A fingerprint of the rules that make words, sentences, lines and case-folded words out of
// text: an index made under other rules is not used.
uint64_t ruleFingerprint();

// Builds the index of a corpus into the descriptor out, holding at most about `memory` bytes.
void buildIndex(Corpus& text, size_t memory, int out);

// An index opened for reading (mapped); every accessor checks what it reads and throws
// IndexDamaged when the bytes cannot be right.
struct IndexDamaged {
  std::string why;
  std::shared_ptr<IndexedCorpus> corpus;  // what it says of its corpus, when that can be read
};

class Index : public kix::PageGuard {
 public:
  // Opens the file as an index: null when it is not one (another file: a text). Throws
  // IndexDamaged when it is an index that cannot be used.
  static std::unique_ptr<Index> open(int fd, const std::string& shownName);
  ~Index();
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  const IndexedCorpus& corpus() const { return corpus_; }
  // Empty when every file is as it was indexed, else what has changed.
  std::string changed() const;

  uint64_t tokens() const { return corpus_.tokens; }
  uint32_t types() const { return types_; }
  uint32_t foldTypes() const { return folds_; }
  std::string_view word(uint32_t id) const;
  std::string_view foldWord(uint32_t g) const;
  uint64_t count(uint32_t id) const;
  uint32_t files(uint32_t id) const;
  uint64_t foldCount(uint32_t g) const;
  uint32_t foldFiles(uint32_t g) const;
  static constexpr uint32_t kNone = UINT32_MAX;
  uint32_t find(std::string_view w) const;      // the word's number, or kNone
  uint32_t findFold(std::string_view w) const;  // the folded word's number, or kNone
  // The folded word of each word.
  const std::vector<uint32_t>& foldOf() const;
  // The words that fold to g, in order.
  std::vector<uint32_t> members(uint32_t g) const;
  // The positions of a word, in order, appended to out.
  void positions(uint32_t id, std::vector<uint64_t>& out) const;
  // The positions of the words that end a sentence, to be read in order or entered anywhere.
  kix::ListReader sentenceEnds() const;
  // The file of a position.
  uint32_t fileOf(uint64_t pos) const;
  // A line of a file: its number from 1, where it starts in the file, its bytes (with the line
  // end) and its words.
  struct Line {
    uint64_t number, byte, bytes, firstToken, tokens;
  };
  Line lineOf(uint64_t pos) const;
  Line lineAt(uint32_t file, uint64_t k) const;  // k from 0, below the file's lines
  // A piece of a line whose words can be read by themselves: a whole line, or in a long line
  // the stretch from one word point to the next.
  struct Piece {
    uint32_t file;
    Line line;
    uint64_t byte, bytes, firstToken, tokens;
  };
  Piece pieceOf(uint64_t pos) const;
  // The piece after p in its file (false after the file's last).
  bool nextPiece(Piece& p) const;
  double sttrSum(bool fold) const { return stats_[fold ? 2 : 0]; }
  uint64_t sttrParts(bool fold) const { return static_cast<uint64_t>(stats_[fold ? 3 : 1]); }
  uint64_t hapax(bool fold) const { return static_cast<uint64_t>(stats_[fold ? 7 : 5]); }
  uint64_t dis(bool fold) const { return static_cast<uint64_t>(stats_[fold ? 8 : 6]); }
  // Whether a run without a blank was cut inside a word, where lines and chunks part ways.
  bool cutInWord() const { return stats_[4] != 0; }
  // Checks the pages that hold [p, p + n) (throws IndexDamaged when one is not as written).
  void need(const char* p, size_t n) const override;
  [[noreturn]] void damaged(const std::string& why) const;

 private:
  Index() = default;
  void readToc();
  void load();
  std::string_view section(uint32_t id, size_t elem = 1) const;
  template <class T>
  T at(std::string_view s, size_t i) const;
  kix::LinePoint point(size_t i) const;
  size_t firstPoint(uint32_t file) const;
  // The line `skip` lines after an entry point, or the first before it that holds pos.
  Line walk(size_t point, uint64_t skip, uint64_t pos = UINT64_MAX) const;
  kix::WordPoint wordPoint(size_t i) const;
  size_t pointFrom(uint64_t pos) const;  // the first word point at or after pos
  // The piece of line l (of file f) that starts at the word point `start`, or (SIZE_MAX) at
  // the line's start.
  Piece piece(uint32_t f, const Line& l, size_t start) const;

  const char* base_ = nullptr;
  size_t size_ = 0;
  std::string shownName_;
  struct Entry {
    uint32_t id;
    uint64_t offset, size, hash;
  };
  std::vector<Entry> toc_;
  IndexedCorpus corpus_;
  uint32_t types_ = 0, folds_ = 0;
  double stats_[10] = {};
  std::string_view words_, wordOff_, hashes_, count_, files_, postOff_, postings_, foldWords_,
      foldOff_, foldStart_, foldMembers_, foldCount_, foldFiles_, sentences_, lines_, lineIdx_,
      wordPoints_, pageHash_;
  size_t pages_ = 0;                                 // pages under a hash
  std::unique_ptr<std::atomic<uint8_t>[]> checked_;  // pages whose hash was checked
  mutable std::vector<uint32_t> foldOf_;             // made on first use
};

// The files of an indexed corpus as they are now: for a name with wildcards, those that match
// it in its folder now.
std::vector<std::string> currentFiles(const IndexedCorpus& c);

// Answers the mode from the index when the name is an index of a corpus that is as it was
// indexed (true). Else opens what is to be read as a text into text (and the reference into
// ref): the name itself, or, for an index that cannot answer, its corpus, after one line on
// standard error saying why.
bool answerIndexed(const Options& o, const std::string& name, Corpus& text,
                   const std::string* refName, Corpus* ref, const kit::Sink& out);

// When the name is an index: the index, current and ready to answer (ix), or, when it cannot
// answer, one line on standard error saying why and its corpus opened as a text (text).
// Returns false when the name is not an index.
bool openIndexed(const std::string& dosName, std::unique_ptr<Index>& ix, Corpus& text);

}  // namespace korpix
