// RANKIX's word index: each worker keeps, per word, the numbers of the lines where it occurs as
// small differences, in segments marked with the chunk they come from; merging sorts the
// segments of a word by chunk and adds each chunk's first line number.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "kit/common/text.h"
#include "kit/rankix/rankix.h"
#include "kit/rankix/word_table.h"

namespace rankix {
namespace {

void putVarint(std::string& s, uint64_t v) {
  while (v >= 0x80) {
    s += static_cast<char>(0x80 | (v & 0x7F));
    v >>= 7;
  }
  s += static_cast<char>(v);
}

uint64_t getVarint(const char*& p) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    auto b = static_cast<uint8_t>(*p++);
    v |= uint64_t{b & 0x7Fu} << shift;
    if (b < 0x80) return v;
  }
}

// One worker's index. A word's postings are segments: a 0 byte, the chunk number, then the
// differences between its line numbers inside that chunk (each at least 1, counted from 0).
struct Postings {
  WordTable table;
  std::vector<std::string> post;
  std::vector<uint64_t> lastChunk, lastLine;
  std::vector<std::pair<size_t, uint64_t>> chunkLines;  // (chunk, lines in it)

  void add(std::string_view w, size_t chunk, uint64_t line) {
    uint32_t e = table.add(w);
    if (e == post.size())
      post.emplace_back(), lastChunk.push_back(UINT64_MAX), lastLine.push_back(0);
    std::string& p = post[e];
    if (lastChunk[e] != chunk) {
      p += '\0';
      putVarint(p, chunk);
      lastChunk[e] = chunk, lastLine[e] = 0;
    }
    if (line == lastLine[e]) return;
    putVarint(p, line - lastLine[e]);
    lastLine[e] = line;
  }

  void indexChunk(const kit::Chunk& ch) {
    const char* p = ch.text.data();
    const char* end = p + ch.text.size();
    uint64_t line = 0;
    while (p < end) {
      auto* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* stop = nl ? nl : end;
      ++line;
      kit::forEachWord(std::string_view(p, static_cast<size_t>(stop - p)),
                       [&](std::string_view w, size_t) { add(w, ch.index, line); });
      p = nl ? nl + 1 : end;
    }
    chunkLines.emplace_back(ch.index, ch.openEnd ? line - 1 : line);  // a cut line goes on
  }
};

// A segment of one word's postings: the chunk and the bytes of its differences.
struct Segment {
  size_t chunk;
  const char* begin;
  const char* end;
};

void collectSegments(const std::string& post, std::vector<Segment>& out) {
  const char* p = post.data();
  const char* end = p + post.size();
  while (p < end) {
    ++p;  // the 0 byte
    size_t chunk = getVarint(p);
    const char* start = p;
    while (p < end && *p != '\0') getVarint(p);
    out.push_back(Segment{chunk, start, p});
  }
}

constexpr size_t kWordColumn = 20;  // line numbers start after the word column
constexpr size_t kWidth = 79;       // a full 80th column makes some screens wrap a line twice

// Lays out the index lines: the word, then its line numbers separated by ", ", wrapped.
class IndexWriter {
 public:
  explicit IndexWriter(const kit::Sink& sink) : sink_(sink) {}
  void begin(std::string_view word) {
    out_.append(word);
    size_t w = kit::displayWidth(word);
    if (w + 2 > kWordColumn)
      newLine();
    else
      out_.append(kWordColumn - w, ' ');
    col_ = kWordColumn, first_ = true;
  }
  void number(uint64_t n) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    size_t len = static_cast<size_t>(r.ptr - buf);
    if (!first_) {
      out_ += ',', ++col_;
      if (col_ + 1 + len + 1 > kWidth)
        newLine(), col_ = kWordColumn;
      else
        out_ += ' ', ++col_;
    }
    out_.append(buf, len);
    col_ += len, first_ = false;
  }
  void end() {
    out_ += '\n';
    if (out_.size() >= (1 << 16)) flush();
  }
  void flush() {
    if (!out_.empty()) sink_(out_);
    out_.clear();
  }

 private:
  void newLine() {
    out_ += '\n';
    out_.append(kWordColumn, ' ');
  }
  const kit::Sink& sink_;
  std::string out_;
  size_t col_ = 0;
  bool first_ = true;
};

// The first line number of every chunk, from the workers' line counts.
std::vector<uint64_t> chunkStarts(const std::vector<Postings>& per) {
  std::vector<uint64_t> lines;
  for (const auto& p : per)
    for (auto [chunk, n] : p.chunkLines) {
      if (chunk >= lines.size()) lines.resize(chunk + 1, 0);
      lines[chunk] = n;
    }
  uint64_t at = 0;
  for (auto& n : lines) {
    uint64_t count = n;
    n = at;
    at += count;
  }
  return lines;
}

}  // namespace

void wordIndex(kit::ChunkSource& text, unsigned workers, const kit::Sink& sink) {
  std::vector<Postings> per(std::max(1u, workers));
  kit::forEachChunk(text, workers,
                    [&per](const kit::Chunk& ch, unsigned w) { per[w].indexChunk(ch); });
  std::vector<uint64_t> starts = chunkStarts(per);
  WordTable all;
  for (const auto& p : per)
    for (uint32_t e = 0; e < p.table.size(); ++e) all.add(p.table.word(e));
  IndexWriter out(sink);
  std::vector<Segment> segments;
  for (uint32_t e : all.sorted()) {
    std::string_view word = all.word(e);
    segments.clear();
    for (const auto& p : per) {
      uint32_t mine = p.table.find(word);
      if (mine != WordTable::kNone) collectSegments(p.post[mine], segments);
    }
    std::sort(segments.begin(), segments.end(),
              [](const Segment& a, const Segment& b) { return a.chunk < b.chunk; });
    out.begin(word);
    uint64_t shown = 0;  // a line cut between two chunks comes from both: show it once
    for (const Segment& s : segments) {
      uint64_t line = starts[s.chunk];
      for (const char* p = s.begin; p < s.end;) {
        line += getVarint(p);
        if (line != shown) out.number(shown = line);
      }
    }
    out.end();
  }
  out.flush();
}

}  // namespace rankix
