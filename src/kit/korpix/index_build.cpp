// Building the corpus index in one reading of the text on every core. Each worker makes of its
// chunk the chunk's own words in the order of their hashes, each with its positions; the chunks
// go in text order into batches (the lines, the sentence ends and the standardised TTR taken as
// they pass), and each batch becomes one run on disk, its words in hash order. The runs are
// joined word by word at the end, so that memory holds a few batches whatever the size of the
// text, and the words are numbered in the order of their hashes whatever the threads and memory.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <queue>
#include <thread>

#include "dosfs/dosfs.h"
#include "kit/common/chunks.h"
#include "kit/korpix/corpus.h"
#include "kit/korpix/index.h"
#include "kit/korpix/index_io.h"
#include "kit/korpix/index_list.h"
#include "kit/korpix/lists.h"

namespace korpix {
namespace {

using kix::putVarint;

// What a worker makes of a chunk.
struct ChunkOut {
  size_t index = 0, file = 0;
  uint64_t start = 0, tokens = 0, hash = 0;
  // Its distinct words in the order of (hash, word): their bytes, hashes, counts and positions
  // in the chunk (the first, then the gaps, in the byte code of index_io.h).
  std::string arena;
  std::vector<uint32_t> wordAt;  // where each word starts in arena (and its end after the last)
  std::vector<uint64_t> hash_, foldHash;
  std::vector<uint32_t> count, poff;  // poff: where each word's positions start in pbytes
  std::vector<uint32_t> plast;        // each word's last position in the chunk
  std::string pbytes;
  std::vector<uint32_t> ids;   // its words in text order, as numbers of the above
  std::vector<uint32_t> ends;  // the words that end a sentence
  std::string lines;           // varints (words, bytes) of each line it ends
  uint64_t offset = 0;         // where it starts in its file
  std::vector<std::pair<uint32_t, uint32_t>> points;  // word points: word and byte in it
  uint64_t tailTokens = 0, tailBytes = 0;             // the line it leaves unended
  bool cutInWord = false;                             // ends inside a run without a blank
  std::string_view word(size_t i) const {
    return std::string_view(arena).substr(wordAt[i], wordAt[i + 1] - wordAt[i]);
  }
  size_t words() const { return count.size(); }
  size_t bytes() const {  // the room it takes
    return arena.capacity() + pbytes.capacity() + lines.capacity() +
           4 * (ids.capacity() + ends.capacity() + wordAt.capacity() + count.capacity() +
                poff.capacity() + plast.capacity()) +
           8 * (hash_.capacity() + foldHash.capacity());
  }
};

bool isBlankByte(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool keyBefore(uint64_t ha, std::string_view a, uint64_t hb, std::string_view b) {
  return ha != hb ? ha < hb : a < b;
}

// The word points of a long line (its words first to end, from the byte lineStart): a word
// after a blank about every kLongLine bytes.
void wordPoints(std::string_view text, const Tokens& t, size_t lineStart, size_t first, size_t end,
                ChunkOut& out) {
  size_t last = lineStart;
  for (size_t i = first; i < end; ++i) {
    size_t at = t.at[i];
    if (at - last >= kix::kLongLine && at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t')) {
      out.points.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(at));
      last = at;
    }
  }
}

// The lines of a chunk: each line end closes a line of the words that start before it.
void chunkLines(std::string_view text, const Tokens& t, ChunkOut& out) {
  const size_t n = t.ids.size();
  size_t lineStart = 0, word = 0;
  for (size_t at = 0; at < text.size();) {
    const void* nl = std::memchr(text.data() + at, '\n', text.size() - at);
    if (!nl) break;
    size_t end = static_cast<size_t>(static_cast<const char*>(nl) - text.data()) + 1;
    size_t first = word;
    while (word < n && t.at[word] < end) ++word;
    putVarint(out.lines, word - first);
    putVarint(out.lines, end - lineStart);
    if (end - lineStart > kix::kLongLine) wordPoints(text, t, lineStart, first, word, out);
    lineStart = at = end;
  }
  if (text.size() - lineStart > kix::kLongLine) wordPoints(text, t, lineStart, word, n, out);
  out.tailTokens = n - word, out.tailBytes = text.size() - lineStart;
}

// A worker's work on one chunk: its words, in hash order, with their positions.
void encodeChunk(const kit::Chunk& ch, Vocab& v, Tokens& t, ChunkOut& out) {
  out.index = ch.index, out.file = ch.file, out.offset = ch.offset;
  out.hash = kit::hashWord(ch.text);
  v.table.clear(), v.count.clear(), v.files.clear();  // the room made for the last chunk kept
  scanChunk(ch, Options(), kWords | kSentences | kOffsets, v, t);
  const size_t n = t.ids.size(), W = v.table.size();
  out.tokens = n;
  chunkLines(ch.text, t, out);
  out.cutInWord = ch.openEnd && !ch.text.empty() && !isBlankByte(ch.text.back());
  for (size_t i = 0; i < n; ++i)
    if (t.ends[i]) out.ends.push_back(static_cast<uint32_t>(i));
  std::vector<uint64_t> h(W);
  for (uint32_t e = 0; e < W; ++e) h[e] = kit::hashWord(v.table.word(e));
  std::vector<uint32_t> order(W);
  for (uint32_t e = 0; e < W; ++e) order[e] = e;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return keyBefore(h[a], v.table.word(a), h[b], v.table.word(b));
  });
  std::vector<uint32_t> rank(W), begin(W + 1, 0);
  out.wordAt.reserve(W + 1);
  for (uint32_t r = 0; r < W; ++r) {
    uint32_t e = order[r];
    rank[e] = r;
    std::string_view w = v.table.word(e);
    out.wordAt.push_back(static_cast<uint32_t>(out.arena.size()));
    out.arena.append(w);
    out.hash_.push_back(h[e]);
    out.foldHash.push_back(kit::hashWord(foldCase(w)));
    out.count.push_back(static_cast<uint32_t>(v.count[e]));
    begin[r + 1] = begin[r] + static_cast<uint32_t>(v.count[e]);
  }
  out.wordAt.push_back(static_cast<uint32_t>(out.arena.size()));
  // The positions by word, counted out in the words' order.
  out.ids.resize(n);
  std::vector<uint32_t> place(n), fill(begin.begin(), begin.end() - 1);
  for (size_t i = 0; i < n; ++i) {
    uint32_t r = rank[t.ids[i]];
    out.ids[i] = r;
    place[fill[r]++] = static_cast<uint32_t>(i);
  }
  out.poff.reserve(W + 1), out.plast.reserve(W);
  for (uint32_t r = 0; r < W; ++r) {
    out.poff.push_back(static_cast<uint32_t>(out.pbytes.size()));
    uint32_t last = 0;
    for (uint32_t k = begin[r]; k < begin[r + 1]; ++k) {
      kix::putCode(out.pbytes, k == begin[r] ? place[k] : place[k] - last);
      last = place[k];
    }
    out.plast.push_back(last);
  }
  out.poff.push_back(static_cast<uint32_t>(out.pbytes.size()));
}

// A progress line on standard error while it is a terminal: the step and its share done.
class Progress {
 public:
  explicit Progress(uint64_t total) : total_(total), on_(::isatty(2) == 1) {}
  ~Progress() {
    if (on_) say("\r" + std::string(60, ' ') + "\r");
  }
  void step(const char* what, uint64_t total) {
    std::lock_guard<std::mutex> lock(mu_);
    what_ = what, total_ = total, done_ = 0, shown_ = -1;
    show(0);
  }
  void add(uint64_t n) {
    if (!on_) return;
    uint64_t d = done_ += n;
    std::lock_guard<std::mutex> lock(mu_);
    show(d);
  }

 private:
  void show(uint64_t d) {
    if (!on_) return;
    int pct = total_ ? static_cast<int>(std::min<uint64_t>(100, d * 100 / total_)) : 100;
    if (pct == shown_) return;
    shown_ = pct;
    say("\rkorpix: indexing, " + std::string(what_) + " " + std::to_string(pct) + "%   ");
  }
  static void say(const std::string& s) {
    ssize_t n = ::write(2, s.data(), s.size());
    (void)n;
  }
  uint64_t total_;
  bool on_;
  const char* what_ = "";
  std::atomic<uint64_t> done_{0};
  int shown_ = -1;
  std::mutex mu_;
};

// A run on disk: a batch's words in hash order, each as its hash, its bytes, its count, its
// files and its positions (the first, then the gaps, in the byte code).
// The runs and the join split the words by the top bits of their hashes into buckets, so that
// the buckets are joined on several threads.
inline constexpr unsigned kBucketBits = 10;
inline constexpr size_t kBuckets = size_t{1} << kBucketBits;
size_t bucketOf(uint64_t h) {
  return static_cast<size_t>(h >> (64 - kBucketBits));
}

struct Run {
  uint64_t at = 0, bytes = 0, words = 0;
  std::vector<uint64_t> bucketAt, bucketWords;  // where each bucket starts: byte, word
};

void putWord(std::string& s, uint64_t h, std::string_view w) {
  s.append(reinterpret_cast<const char*>(&h), 8);
  putVarint(s, w.size());
  s.append(w);
}

// Writes a batch as one run: the chunks' words merged in hash order, each word's positions
// chunk after chunk, the first of a chunk made a gap from the chunk before.
Run writeRun(const std::vector<ChunkOut>& batch, kix::Spill& runs) {
  struct Cursor {
    uint64_t h;
    std::string_view w;
    size_t chunk;
    bool operator>(const Cursor& o) const {
      return o.h != h ? h > o.h : (w != o.w ? w > o.w : chunk > o.chunk);
    }
  };
  std::priority_queue<Cursor, std::vector<Cursor>, std::greater<>> heap;
  std::vector<size_t> next(batch.size(), 0);
  for (size_t c = 0; c < batch.size(); ++c)
    if (batch[c].words()) heap.push({batch[c].hash_[0], batch[c].word(0), c});
  Run r;
  r.at = runs.size();
  std::string s, positions;
  std::vector<uint32_t> files;
  size_t bucket = 0;
  auto bucketsTo = [&](size_t upTo) {
    for (; bucket <= upTo; ++bucket)
      r.bucketAt.push_back(r.bytes + s.size()), r.bucketWords.push_back(r.words);
  };
  while (!heap.empty()) {
    const Cursor top = heap.top();
    bucketsTo(bucketOf(top.h));
    uint64_t count = 0, last = 0;
    bool first = true;
    positions.clear(), files.clear();
    while (!heap.empty() && heap.top().h == top.h && heap.top().w == top.w) {
      size_t c = heap.top().chunk;
      heap.pop();
      const ChunkOut& o = batch[c];
      size_t k = next[c]++;
      const char* p = o.pbytes.data() + o.poff[k];
      const char* e = o.pbytes.data() + o.poff[k + 1];
      uint64_t firstPos = 0;
      kix::getCode(p, e, firstPos);
      firstPos += o.start;
      kix::putCode(positions, first ? firstPos : firstPos - last);
      positions.append(p, static_cast<size_t>(e - p));
      last = o.start + o.plast[k], first = false;
      count += o.count[k];
      if (files.empty() || files.back() != o.file) files.push_back(static_cast<uint32_t>(o.file));
      if (next[c] < o.words()) heap.push({o.hash_[next[c]], o.word(next[c]), c});
    }
    putWord(s, top.h, top.w);
    putVarint(s, count);
    putVarint(s, files.size());
    for (uint32_t f : files) putVarint(s, f);
    putVarint(s, positions.size());
    s += positions;
    ++r.words;
    if (s.size() >= (1 << 20)) runs.put(s), r.bytes += s.size(), s.clear();
  }
  bucketsTo(kBuckets);
  runs.put(s), r.bytes += s.size();
  return r;
}

// The line table, made as the chunks come in text order: a line left open by a chunk goes on in
// the next chunk of its file.
class LineTable {
 public:
  void add(const ChunkOut& c) {
    if (!started_ || c.file != file_) {
      closeFile();
      started_ = true, file_ = c.file, line_ = 0, byte_ = 0, token_ = c.start;
    }
    const char* p = c.lines.data();
    const char* end = p + c.lines.size();
    while (p < end) {
      uint64_t words = kix::getVarint(p), bytes = kix::getVarint(p);
      emit(words + carryWords_, bytes + carryBytes_);
      carryWords_ = carryBytes_ = 0;
    }
    carryWords_ += c.tailTokens, carryBytes_ += c.tailBytes;
  }
  void closeFile() {
    if (started_ && carryBytes_ > 0) emit(carryWords_, carryBytes_);
    if (started_) perFile[file_] = line_;
    carryWords_ = carryBytes_ = 0;
  }
  kix::Spill lines, points;
  std::map<size_t, uint64_t> perFile;  // lines of each file

 private:
  void emit(uint64_t words, uint64_t bytes) {
    if (line_ % kix::kLinesPer == 0) {
      kix::LinePoint p{static_cast<uint32_t>(file_), 0, line_, token_, byte_, lines.size()};
      points.put(std::string_view(reinterpret_cast<const char*>(&p), sizeof p));
    }
    std::string s;
    putVarint(s, words);
    putVarint(s, bytes);
    lines.put(s);
    ++line_, token_ += words, byte_ += bytes;
  }
  bool started_ = false;
  size_t file_ = 0;
  uint64_t line_ = 0, byte_ = 0, token_ = 0, carryWords_ = 0, carryBytes_ = 0;
};

// The standardised TTR's parts of 1,000 words, counted on several threads a batch at a time:
// each part's distinct words, then the ratios summed in text order, as a scan sums them. A part
// never goes on from one file to the next; a file's last part, when short, is left out.
class Parts {
 public:
  void batch(const std::vector<ChunkOut>& b, unsigned threads) {
    // Where each whole part starts in the batch: (chunk, word), the first one perhaps after
    // the words carried from the batch before.
    struct Start {
      size_t chunk, word, carried;
    };
    std::vector<Start> starts;
    size_t file = carryFile_, inPart = carry_[0].size();
    Start open{0, 0, inPart};
    for (size_t c = 0; c < b.size(); ++c) {
      if (b[c].file != file) file = b[c].file, inPart = 0, open = {c, 0, 0};
      for (size_t i = 0, n = b[c].ids.size(); i < n;) {
        if (inPart == 0) open = {c, i, 0};
        size_t k = std::min(n - i, PartCounter::kPart - inPart);
        inPart += k, i += k;
        if (inPart == PartCounter::kPart) starts.push_back(open), inPart = 0;
      }
    }
    std::vector<uint16_t> counts[2];
    counts[0].resize(starts.size()), counts[1].resize(starts.size());
    const unsigned T =
        std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(starts.size() / 64 + 1)));
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < T; ++w)
      pool.emplace_back([&, w] {
        PartCounter pc[2];  // each emptied by the part it completes
        for (size_t i = w; i < starts.size(); i += T)
          for (int fold = 0; fold < 2; ++fold) {
            const Start& s = starts[i];
            if (s.carried)
              for (uint64_t h : carry_[fold]) pc[fold].add(h);
            counts[fold][i] =
                count(b, s.chunk, s.word, PartCounter::kPart - s.carried, fold, pc[fold]);
          }
      });
    for (auto& t : pool) t.join();
    for (int fold = 0; fold < 2; ++fold)
      for (uint16_t n : counts[fold]) {
        sums[fold].ratioSum += static_cast<double>(n) / PartCounter::kPart;
        ++sums[fold].parts;
      }
    // The words of the part left open wait for the next batch, with their file.
    std::vector<uint64_t> kept[2];
    if (inPart > 0) {
      if (open.carried) kept[0] = carry_[0], kept[1] = carry_[1];
      for (size_t c = open.chunk, i = open.word; c < b.size(); ++c, i = 0) keep(b[c], i, kept);
    }
    carry_[0].swap(kept[0]), carry_[1].swap(kept[1]);
    carryFile_ = file;
  }
  PartCounter sums[2];  // ratioSum and parts of the whole text so far

 private:
  // The distinct words of a part once `left` more words from (chunk, word) are added.
  static uint16_t count(const std::vector<ChunkOut>& b, size_t c, size_t i, size_t left, int fold,
                        PartCounter& pc) {
    for (; left; ++c, i = 0) {
      const auto& h = fold ? b[c].foldHash : b[c].hash_;
      const auto& ids = b[c].ids;
      for (; i < ids.size() && left; ++i, --left) pc.add(h[ids[i]]);
    }
    return static_cast<uint16_t>(pc.lastDistinct);
  }
  static void keep(const ChunkOut& c, size_t from, std::vector<uint64_t>* kept) {
    for (size_t i = from; i < c.ids.size(); ++i)
      kept[0].push_back(c.hash_[c.ids[i]]), kept[1].push_back(c.foldHash[c.ids[i]]);
  }
  std::vector<uint64_t> carry_[2];
  size_t carryFile_ = 0;
};

// Everything the batches build in text order.
struct Assembly {
  LineTable lines;
  kix::Spill runs, ends;  // ends: the sentence ends' gaps in the byte code
  kix::Spill points;      // the word points
  std::vector<Run> runList;
  Parts parts;
  unsigned threads = 1;
  uint64_t endCount = 0, lastEnd = 0;
  bool cutInWord = false;

  void batch(std::vector<ChunkOut>& b) {
    std::thread counting([&] { parts.batch(b, threads); });
    std::string s;
    for (ChunkOut& c : b) {
      lines.add(c);
      for (uint32_t e : c.ends) {
        uint64_t pos = c.start + e;
        kix::putCode(s, endCount++ ? pos - lastEnd : pos);
        lastEnd = pos;
      }
      cutInWord = cutInWord || c.cutInWord;
      for (auto [i, at] : c.points) {
        kix::WordPoint w{c.start + i, c.offset + at};
        points.put(std::string_view(reinterpret_cast<const char*>(&w), sizeof w));
      }
    }
    ends.put(s);
    runList.push_back(writeRun(b, runs));
    counting.join();
    b.clear();
  }
};

// The lexicon as the runs are joined, in the words' order.
struct Lexicon {
  std::string words;
  std::vector<uint64_t> wordOff{0}, hashes, count, postOff{0};
  std::vector<uint32_t> files;
  std::vector<uint32_t> firstFile;  // the first file each word occurs in
  // The files of each word that occurs in more than one: the word, how many, the files.
  std::vector<uint32_t> many;
  uint64_t hapax = 0, dis = 0;
  std::string_view word(uint32_t id) const {
    return std::string_view(words).substr(wordOff[id], wordOff[id + 1] - wordOff[id]);
  }
};

// Reads a run's words one at a time, from a stretch of it.
class RunCursor {
 public:
  RunCursor(const kix::Spill& s, const Run& r, size_t bucket)
      : in_(s, r.at + r.bucketAt[bucket], r.bucketAt[bucket + 1] - r.bucketAt[bucket]),
        left_(r.bucketWords[bucket + 1] - r.bucketWords[bucket]) {}
  bool next() {
    if (!left_) return false;
    --left_;
    h = in_.get<uint64_t>();
    w.resize(in_.varint());
    in_.take(w.data(), w.size());
    count = in_.varint();
    files.resize(in_.varint());
    for (auto& f : files) f = static_cast<uint32_t>(in_.varint());
    bytes = in_.varint();
    return true;
  }
  // The word's positions (the first, then the gaps), handed to the list.
  void positions(kix::ListWriter& list) {
    uint64_t pos = 0;
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t v = in_.code();
      pos = i ? pos + v : v;
      list.add(pos);
    }
  }
  uint64_t h = 0, count = 0, bytes = 0;
  std::string w;
  std::vector<uint32_t> files;

 private:
  kix::SpillReader in_;
  uint64_t left_;
};

// One bucket's words joined: their positions lists and their part of the lexicon.
struct Joined {
  std::string postings, words;
  std::vector<uint64_t> wordEnd, hashes, count, postEnd;  // ends from the bucket's start
  std::vector<uint32_t> files, firstFile, many;
  uint64_t hapax = 0, dis = 0, positions = 0;
};

Joined joinBucket(const Assembly& a, size_t bucket, uint64_t N) {
  std::vector<std::unique_ptr<RunCursor>> cur;
  using Key = std::pair<uint64_t, size_t>;  // (hash, run), the word compared on ties
  auto later = [&](const Key& x, const Key& y) {
    if (x.first != y.first) return x.first > y.first;
    if (cur[x.second]->w != cur[y.second]->w) return cur[x.second]->w > cur[y.second]->w;
    return x.second > y.second;
  };
  std::priority_queue<Key, std::vector<Key>, decltype(later)> heap(later);
  for (const Run& r : a.runList) {
    cur.push_back(std::make_unique<RunCursor>(a.runs, r, bucket));
    if (cur.back()->next()) heap.push({cur.back()->h, cur.size() - 1});
  }
  Joined j;
  std::vector<size_t> same;
  std::vector<uint32_t> files;
  while (!heap.empty()) {
    const size_t r0 = heap.top().second;
    const uint64_t h = cur[r0]->h;
    const std::string w = cur[r0]->w;
    same.clear(), files.clear();
    uint64_t count = 0;
    while (!heap.empty() && heap.top().first == h && cur[heap.top().second]->w == w) {
      same.push_back(heap.top().second);
      heap.pop();
    }
    std::sort(same.begin(), same.end());  // the runs in text order
    for (size_t r : same) {
      count += cur[r]->count;
      for (uint32_t f : cur[r]->files)
        if (files.empty() || files.back() != f) files.push_back(f);
    }
    kix::ListWriter list(j.postings, N, count);
    for (size_t r : same) cur[r]->positions(list);
    list.finish();
    j.words += w;
    j.wordEnd.push_back(j.words.size());
    j.hashes.push_back(h), j.count.push_back(count);
    j.files.push_back(static_cast<uint32_t>(files.size()));
    j.firstFile.push_back(files.empty() ? 0 : files[0]);
    j.postEnd.push_back(j.postings.size());
    if (files.size() > 1) {
      j.many.push_back(static_cast<uint32_t>(j.count.size() - 1));
      j.many.push_back(static_cast<uint32_t>(files.size()));
      j.many.insert(j.many.end(), files.begin(), files.end());
    }
    j.hapax += count == 1, j.dis += count == 2, j.positions += count;
    for (size_t r : same)
      if (cur[r]->next()) heap.push({cur[r]->h, r});
  }
  return j;
}

// Adds a bucket's words to the lexicon, its lists being written from offset `at`.
void addBucket(Lexicon& lx, const Joined& j, uint64_t at) {
  const uint64_t word0 = lx.words.size();
  const auto id0 = static_cast<uint32_t>(lx.count.size());
  lx.words += j.words;
  for (uint64_t e : j.wordEnd) lx.wordOff.push_back(word0 + e);
  for (uint64_t e : j.postEnd) lx.postOff.push_back(at + e);
  lx.hashes.insert(lx.hashes.end(), j.hashes.begin(), j.hashes.end());
  lx.count.insert(lx.count.end(), j.count.begin(), j.count.end());
  lx.files.insert(lx.files.end(), j.files.begin(), j.files.end());
  lx.firstFile.insert(lx.firstFile.end(), j.firstFile.begin(), j.firstFile.end());
  for (size_t i = 0; i < j.many.size(); i += 2 + j.many[i + 1]) {
    lx.many.push_back(id0 + j.many[i]);
    lx.many.insert(lx.many.end(), j.many.begin() + static_cast<long>(i + 1),
                   j.many.begin() + static_cast<long>(i + 2 + j.many[i + 1]));
  }
  lx.hapax += j.hapax, lx.dis += j.dis;
}

// Joins the runs bucket by bucket on several threads into the positions section, in order.
Lexicon joinRuns(Assembly& a, kix::Writer& out, uint64_t N, unsigned threads, Progress& progress) {
  Lexicon lx;
  out.begin(kix::kPostings);
  std::mutex mu;
  std::condition_variable cv;
  std::map<size_t, Joined> done;
  size_t next = 0, written = 0;
  const size_t ahead = 2 * size_t{threads};
  std::exception_ptr failed;
  auto work = [&] {
    for (;;) {
      size_t b;
      {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return next < written + ahead || failed; });
        if (next >= kBuckets || failed) return;
        b = next++;
      }
      try {
        Joined j = joinBucket(a, b, N);
        std::lock_guard<std::mutex> lock(mu);
        done.emplace(b, std::move(j));
      } catch (...) {
        std::lock_guard<std::mutex> lock(mu);
        if (!failed) failed = std::current_exception();
      }
      cv.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  try {
    while (written < kBuckets) {
      Joined j;
      {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return done.count(written) || failed; });
        if (failed) break;
        j = std::move(done[written]);
        done.erase(written);
      }
      addBucket(lx, j, out.sectionOffset());
      out.put(j.postings);
      progress.add(j.positions);
      {
        std::lock_guard<std::mutex> lock(mu);
        ++written;
      }
      cv.notify_all();
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(mu);
    if (!failed) failed = std::current_exception();
  }
  cv.notify_all();
  for (auto& t : pool) t.join();
  if (failed) std::rethrow_exception(failed);
  out.put(std::string(8, '\0'));  // what a list may read past its end
  out.end();
  return lx;
}

template <class T>
void section(kix::Writer& w, uint32_t id, const std::vector<T>& v) {
  w.begin(id);
  w.putArray(v);
  w.end();
}

void bytesSection(kix::Writer& w, uint32_t id, std::string_view s) {
  w.begin(id);
  w.put(s);
  w.end();
}

// The case-folded words: in byte order, each with its spellings, count and files.
void foldSections(kix::Writer& out, const Lexicon& lx, uint64_t& hapax, uint64_t& dis) {
  const auto T = static_cast<uint32_t>(lx.count.size());
  kit::WordTable provisional;
  std::vector<uint32_t> foldOf(T);
  for (uint32_t id = 0; id < T; ++id) foldOf[id] = provisional.add(foldCase(lx.word(id)));
  std::vector<uint32_t> foldOrder = provisional.sorted();
  const auto F = static_cast<uint32_t>(foldOrder.size());
  std::vector<uint32_t> rank(F);
  std::string words;
  std::vector<uint64_t> off{0};
  for (uint32_t g = 0; g < F; ++g) {
    rank[foldOrder[g]] = g;
    words += provisional.word(foldOrder[g]);
    off.push_back(words.size());
  }
  std::vector<uint32_t> start(F + 1, 0), members(T);
  std::vector<uint64_t> counts(F, 0);
  for (uint32_t id = 0; id < T; ++id) {
    foldOf[id] = rank[foldOf[id]];
    ++start[foldOf[id] + 1], counts[foldOf[id]] += lx.count[id];
  }
  for (uint32_t g = 0; g < F; ++g) start[g + 1] += start[g];
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (uint32_t id = 0; id < T; ++id) members[fill[foldOf[id]]++] = id;
  }
  // A folded word's files: its one spelling's, else the union of its spellings' files.
  std::vector<const uint32_t*> many(T, nullptr);
  for (size_t at = 0; at < lx.many.size(); at += 2 + lx.many[at + 1])
    many[lx.many[at]] = &lx.many[at + 1];
  std::vector<uint32_t> fileCount(F, 0), all;
  for (uint32_t g = 0; g < F; ++g) {
    if (start[g + 1] - start[g] == 1) {
      fileCount[g] = lx.files[members[start[g]]];
    } else {
      all.clear();
      for (uint32_t i = start[g]; i < start[g + 1]; ++i) {
        uint32_t id = members[i];
        if (many[id])
          all.insert(all.end(), many[id] + 1, many[id] + 1 + many[id][0]);
        else if (lx.files[id])
          all.push_back(lx.firstFile[id]);
      }
      std::sort(all.begin(), all.end());
      fileCount[g] = static_cast<uint32_t>(std::unique(all.begin(), all.end()) - all.begin());
    }
    hapax += counts[g] == 1, dis += counts[g] == 2;
  }
  bytesSection(out, kix::kFoldWords, words);
  section(out, kix::kFoldOff, off);
  section(out, kix::kFoldStart, start);
  section(out, kix::kFoldMembers, members);
  section(out, kix::kFoldCount, counts);
  section(out, kix::kFoldFiles, fileCount);
}

// What the reading holds, near enough: a worker's table of a chunk's words, the chunk's words
// and what it makes of them, for a chunk of kit::kChunkSize.
constexpr size_t kPerWorker = 48 << 20;

unsigned workersFor(size_t memory) {
  auto fit = static_cast<unsigned>(std::max<size_t>(1, memory / kPerWorker));
  return std::max(1u, std::min(kit::workerCount(), fit));
}

std::string corpusSection(const IndexedCorpus& c) {
  std::string s;
  auto putString = [&](std::string_view v) {
    putVarint(s, v.size());
    s.append(v);
  };
  putString(c.shownName);
  putString(c.hostDir);
  putString(c.pattern);
  putVarint(s, c.tokens);
  putVarint(s, c.files.size());
  for (const IndexedFile& f : c.files) {
    putString(f.path);
    putString(f.name);
    putVarint(s, f.size);
    putVarint(s, static_cast<uint64_t>(f.mtimeNs));
    putVarint(s, f.hash);
    putVarint(s, f.firstToken);
    putVarint(s, f.tokens);
  }
  return s;
}

// What the reading learns of each file: its chunks' hashes and its words.
struct FileSeen {
  std::string hashes;
  uint64_t tokens = 0;
};

// Each file's size and time, to see that nothing changed while the text was read.
std::vector<std::pair<uint64_t, int64_t>> stamps(const Corpus& text) {
  std::vector<std::pair<uint64_t, int64_t>> v;
  for (int fd : text.fds) {
    struct stat st {};
    ::fstat(fd, &st);
    v.emplace_back(static_cast<uint64_t>(st.st_size),
                   int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec);
  }
  return v;
}

IndexedCorpus describe(const Corpus& text, const std::vector<FileSeen>& seen,
                       const std::vector<std::pair<uint64_t, int64_t>>& stamp) {
  IndexedCorpus c;
  c.shownName = text.shownName;
  if (dosfs::hasWildcards(text.shownName)) {
    dosfs::DosPath p = dosfs::parsePath(text.shownName);
    c.pattern = p.name.empty() ? "*.*" : p.name;
    size_t slash = text.paths.empty() ? std::string::npos : text.paths[0].rfind('/');
    c.hostDir = slash == std::string::npos ? "" : text.paths[0].substr(0, slash);
  }
  for (size_t f = 0; f < text.fds.size(); ++f) {
    IndexedFile file;
    file.path = text.paths[f], file.name = text.names[f];
    file.size = stamp[f].first, file.mtimeNs = stamp[f].second;
    file.hash = kit::hashWord(seen[f].hashes);
    file.firstToken = c.tokens, file.tokens = seen[f].tokens;
    c.tokens += seen[f].tokens;
    c.files.push_back(std::move(file));
  }
  return c;
}

// The reading: every chunk made into words on the workers, then handed in text order to the
// assembly, a batch at a time.
void readText(Corpus& text, size_t memory, Assembly& a, std::vector<FileSeen>& seen,
              Progress& progress) {
  // The workers two fifths of the memory; three batches (one filling, one handed over, one
  // being written) and the chunks waiting their turn the rest.
  const unsigned workers = workersFor(memory / 5 * 2);
  const size_t batchBytes = std::max<size_t>(memory / 10, 4 << 20);
  std::mutex mu;
  std::condition_variable cv;
  std::map<size_t, ChunkOut> waiting;
  std::vector<ChunkOut> filling;
  size_t filled = 0, nextChunk = 0;
  uint64_t nextStart = 0;
  std::deque<std::vector<ChunkOut>> queue;
  bool over = false;
  std::exception_ptr failed;
  std::thread assembler([&] {
    for (;;) {
      std::vector<ChunkOut> b;
      {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return !queue.empty() || over; });
        if (queue.empty()) return;
        b = std::move(queue.front());
        queue.pop_front();
      }
      cv.notify_all();
      try {
        a.batch(b);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mu);
        if (!failed) failed = std::current_exception();
      }
    }
  });
  // One batch filling, one handed over, one being written.
  auto hand = [&](std::unique_lock<std::mutex>& lock) {
    cv.wait(lock, [&] { return queue.empty(); });
    queue.push_back(std::move(filling));
    filling.clear(), filled = 0;
    cv.notify_all();
  };
  std::vector<Vocab> vocab(workers);
  std::vector<Tokens> tok(workers);
  auto stop = [&] {
    {
      std::lock_guard<std::mutex> lock(mu);
      over = true;
    }
    cv.notify_all();
    assembler.join();
  };
  try {
    kit::ChunkSource src(text.fds);
    kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned w) {
      ChunkOut o;
      encodeChunk(ch, vocab[w], tok[w], o);
      progress.add(ch.text.size());
      std::unique_lock<std::mutex> lock(mu);
      waiting.emplace(ch.index, std::move(o));
      for (auto it = waiting.find(nextChunk); it != waiting.end(); it = waiting.find(nextChunk)) {
        ChunkOut& c = it->second;
        c.start = nextStart, nextStart += c.tokens;
        if (seen.size() <= c.file) seen.resize(c.file + 1);
        seen[c.file].hashes.append(reinterpret_cast<const char*>(&c.hash), 8);
        seen[c.file].tokens += c.tokens;
        filled += c.bytes();
        filling.push_back(std::move(c));
        waiting.erase(it);
        ++nextChunk;
        if (filled >= batchBytes) hand(lock);
      }
    });
    std::unique_lock<std::mutex> lock(mu);
    if (!filling.empty()) hand(lock);
    cv.wait(lock, [&] { return queue.empty(); });
  } catch (...) {
    stop();
    throw;
  }
  stop();
  if (failed) std::rethrow_exception(failed);
  seen.resize(text.fds.size());
}

// The sentence ends, from their gaps on disk, as one list.
void sentenceSection(kix::Writer& out, Assembly& a, uint64_t N) {
  out.begin(kix::kSentences);
  std::string bytes;
  kix::ListWriter list(bytes, N, a.endCount);
  kix::SpillReader in(a.ends, 0, a.ends.size());
  uint64_t pos = 0;
  for (uint64_t i = 0; i < a.endCount; ++i) {
    uint64_t v = in.code();
    pos = i ? pos + v : v;
    list.add(pos);
    if (bytes.size() >= (1 << 20)) out.put(bytes), bytes.clear();
  }
  list.finish();
  bytes.append(8, '\0');  // what a list may read past its end
  out.put(bytes);
  out.end();
}

}  // namespace

bool contentHash(int fd, uint64_t& hash) {
  std::vector<std::pair<size_t, uint64_t>> chunks;
  try {
    kit::ChunkSource src({fd});
    std::mutex mu;
    kit::forEachChunk(src, kit::workerCount(), [&](const kit::Chunk& ch, unsigned) {
      uint64_t h = kit::hashWord(ch.text);
      std::lock_guard<std::mutex> lock(mu);
      chunks.emplace_back(ch.index, h);
    });
  } catch (const kit::Failure&) {
    return false;
  }
  std::sort(chunks.begin(), chunks.end());
  std::string all;
  for (const auto& c : chunks) all.append(reinterpret_cast<const char*>(&c.second), 8);
  hash = kit::hashWord(all);
  return true;
}

void buildIndex(Corpus& text, size_t memory, int outFd) {
  if (text.paths.empty()) throw kit::Failure(text.shownName, "only files can be indexed");
  const auto before = stamps(text);
  uint64_t bytes = 0;
  for (const auto& s : before) bytes += s.first;
  Progress progress(bytes);
  progress.step("reading the text", bytes);
  Assembly a;
  a.threads = std::max(1u, std::min(4u, kit::workerCount() / 3));
  std::vector<FileSeen> seen;
  readText(text, memory, a, seen, progress);
  a.lines.closeFile();
  if (stamps(text) != before) throw kit::Failure(text.shownName, "changed while it was indexed");
  IndexedCorpus corpus = describe(text, seen, before);
  if (corpus.tokens == 0) throw kit::Failure(text.shownName, "the text has no words");
  const uint64_t N = corpus.tokens;

  kix::Writer out(outFd, corpusSection(corpus));
  for (kix::Spill* s : {&a.lines.lines, &a.lines.points, &a.ends, &a.runs, &a.points}) s->flush();
  out.begin(kix::kWordPoints);
  a.points.copyTo(out, 0, a.points.size());
  out.end();
  out.begin(kix::kLines);
  a.lines.lines.copyTo(out, 0, a.lines.lines.size());
  out.end();
  out.begin(kix::kLineIdx);
  a.lines.points.copyTo(out, 0, a.lines.points.size());
  out.end();
  std::vector<uint64_t> fileLines(corpus.files.size(), 0);
  for (auto [f, n] : a.lines.perFile) fileLines[f] = n;
  section(out, kix::kFileLines, fileLines);
  sentenceSection(out, a, N);
  progress.step("joining the positions", N);
  Lexicon lx = joinRuns(a, out, N, workersFor(memory / 2), progress);
  bytesSection(out, kix::kWords, lx.words);
  section(out, kix::kWordOff, lx.wordOff);
  section(out, kix::kHashes, lx.hashes);
  section(out, kix::kCount, lx.count);
  section(out, kix::kFiles, lx.files);
  section(out, kix::kPostOff, lx.postOff);
  uint64_t foldHapax = 0, foldDis = 0;
  foldSections(out, lx, foldHapax, foldDis);
  const PartCounter* sttr = a.parts.sums;
  std::vector<double> stats{sttr[0].ratioSum,
                            static_cast<double>(sttr[0].parts),
                            sttr[1].ratioSum,
                            static_cast<double>(sttr[1].parts),
                            a.cutInWord ? 1.0 : 0.0,
                            static_cast<double>(lx.hapax),
                            static_cast<double>(lx.dis),
                            static_cast<double>(foldHapax),
                            static_cast<double>(foldDis),
                            static_cast<double>(a.endCount)};
  section(out, kix::kStats, stats);
  out.finish(ruleFingerprint());
}

}  // namespace korpix
