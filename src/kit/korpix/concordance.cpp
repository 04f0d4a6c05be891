// The sorted concordance: every hit of the query with its line number and the text around it,
// the hit centred, sorted on up to three keys (the hit, or the 1st to 5th word to its left or
// right). The chunks of the text are scanned on every core, each word matched through a worker's
// memory of the spellings it has met; each hit is kept as its place and its keys, sorted, and
// shown from the text around its place when it is printed.
#include <algorithm>
#include <cstring>
#include <functional>

#include "kit/common/chunks.h"
#include "kit/common/lines.h"
#include "kit/common/parallel.h"
#include "kit/common/sentences.h"
#include "kit/common/text.h"
#include "kit/common/word_table.h"
#include "kit/korpix/corpus.h"
#include "kit/korpix/hits.h"
#include "kit/korpix/korpix.h"
#include "kit/korpix/lists.h"
#include "kit/korpix/places.h"
#include "kit/korpix/query.h"
#include "kit/korpix/scan.h"

namespace korpix {
namespace {

constexpr size_t kLeftColumns = 34;  // the context before the hit
constexpr size_t kLineColumns = 79;
constexpr int kSide = kHitSide;  // words on each side for the sort keys

// The last `cols` columns of a text, whole characters only.
std::string lastColumns(std::string_view s, size_t cols) {
  size_t at = s.size();
  while (at > 0) {
    size_t prev = at - 1;
    while (prev > 0 && (static_cast<unsigned char>(s[prev]) & 0xC0) == 0x80) --prev;
    if (kit::displayWidth(s.substr(prev)) > cols) break;
    at = prev;
  }
  return std::string(s.substr(at));
}

std::string firstColumns(std::string_view s, size_t cols) {
  size_t at = 0;
  while (at < s.size()) {
    size_t next = at + 1;
    while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80) ++next;
    if (kit::displayWidth(s.substr(0, next)) > cols) break;
    at = next;
  }
  return std::string(s.substr(0, at));
}

// "C", "L1".."L5", "R1".."R5" as an index of the words around a hit: L5 0 .. the hit 5 .. R5 10.
int keyIndex(const std::string& k) {
  if (k == "C") return kSide;
  if (k.size() == 2 && (k[0] == 'L' || k[0] == 'R') && k[1] >= '1' && k[1] <= '5')
    return k[0] == 'L' ? kSide - (k[1] - '0') : kSide + (k[1] - '0');
  return -1;
}

}  // namespace

std::vector<int> concordanceKeys(const std::string& spec) {
  std::vector<int> keys;
  std::string s = spec.empty() ? "R1,R2,R3" : spec;
  size_t at = 0;
  while (at <= s.size()) {
    size_t comma = s.find(',', at);
    if (comma == std::string::npos) comma = s.size();
    int k = keyIndex(s.substr(at, comma - at));
    if (k < 0) return {};
    keys.push_back(k);
    at = comma + 1;
  }
  return keys.size() <= 3 ? keys : std::vector<int>{};
}

namespace {

// A printed line of the concordance.
class LineLayout {
 public:
  LineLayout(const Corpus& text, bool tsv) : text_(text), tsv_(tsv) {
    several_ = text.names.size() > 1;
    if (several_ && !tsv)
      for (const auto& n : text.names) nameWidth_ = std::max(nameWidth_, kit::displayWidth(n));
    nameWidth_ = std::min<size_t>(nameWidth_, 12);
  }
  std::string header() const {
    if (!tsv_) return "";
    return several_ ? "file\tline\tleft\thit\tright\n" : "line\tleft\thit\tright\n";
  }
  void append(std::string& s, const Hit& h) const {
    if (tsv_) {
      if (several_) s += text_.names[h.file] + '\t';
      s += std::to_string(h.line) + '\t' + lastColumns(h.left, 60) + '\t' + h.word + '\t' +
           firstColumns(h.right, 60) + '\n';
      return;
    }
    std::string l;
    if (several_) {
      std::string n = firstColumns(text_.names[h.file], nameWidth_);
      l += n + std::string(nameWidth_ - kit::displayWidth(n), ' ') + ' ';
    }
    std::string no = std::to_string(h.line);
    l += std::string(no.size() < 7 ? 7 - no.size() : 0, ' ') + no + "  ";
    std::string left = lastColumns(h.left, kLeftColumns);
    l += std::string(kLeftColumns - kit::displayWidth(left), ' ') + left + h.word;
    size_t used = kit::displayWidth(l);
    if (used + 1 < kLineColumns) l += firstColumns(h.right, kLineColumns - used);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    s += l + '\n';
  }

 private:
  const Corpus& text_;
  bool tsv_, several_ = false;
  size_t nameWidth_ = 0;
};

// Hits handed from the sort to the writer at a time.
constexpr size_t kWriteBlock = 16384;
constexpr size_t kWritePart = 256;  // hits a worker shows at a time

}  // namespace

size_t hitMemory(size_t memory, unsigned workers) {
  // What the rest takes: some 2 MB a worker (the text it scans, its spellings, its buffers).
  const size_t rest = (size_t{4} << 20) + workers * (size_t{2} << 20);
  return std::max(memory / 4, memory > rest ? memory - rest : 0);
}

void concordance(Corpus& text, const Options& o, const kit::Sink& out) {
  const Query& q = *o.query;
  CorpusText texts(text);
  const std::vector<int> keys = concordanceKeys(o.order);
  kit::ChunkSource src(text.fds);
  unsigned workers = std::max(1u, kit::workerCount());
  std::vector<SpellingCache> caches(workers, SpellingCache(q, o));
  std::vector<std::vector<ChunkScanned>> per(workers);
  HitSort sort(hitMemory(o.memory, workers), workers);
  kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned wi) {
    SpellingCache& cache = caches[wi];
    QueryScan scan(texts, q, cache, kHitSide, kHitSide, true);
    uint64_t order = static_cast<uint64_t>(ch.index) << 32;
    const auto file = static_cast<uint32_t>(ch.file);
    std::vector<std::string_view> around;
    std::string keyBuf;
    // Each hit goes to the sort with its place and its keys alone: the folded words a key can
    // name, kHitSide on each side of the hit, and the hit's own.
    per[wi].push_back(scan.run(ch, [&](const QueryHit& h) {
      const size_t from = h.first >= kHitSide ? h.first - kHitSide : 0;
      const size_t to = std::min(h.toks.size(), h.first + h.words + kHitSide);
      around.clear();
      for (size_t x = from; x < to; ++x) around.push_back(cache.folded(h.toks[x].spelling));
      keyBuf.clear();
      appendHitKeys(keyBuf, keys, around, h.first - from, h.first - from + h.words - 1);
      const Token& first = h.toks[h.first];
      const Token& last = h.toks[h.first + h.words - 1];
      sort.add(wi, Place{file, first.start, last.end, h.line}, order++, keyBuf);
    }));
  });
  caches.clear();
  // The line each chunk starts on, counted from the start of its file.
  std::vector<ChunkScanned> chunks;
  for (auto& w : per) chunks.insert(chunks.end(), w.begin(), w.end());
  std::sort(chunks.begin(), chunks.end(),
            [](const ChunkScanned& a, const ChunkScanned& b) { return a.index < b.index; });
  std::vector<uint64_t> lineBase(chunks.empty() ? 0 : chunks.back().index + 1, 1);
  std::vector<uint64_t> fileLines(text.fds.size(), 0);
  bool anyWord = false;
  for (const auto& c : chunks) {
    anyWord = anyWord || c.words > 0;
    lineBase[c.index] = fileLines[c.file] + 1;
    fileLines[c.file] += c.lines;
  }
  writeConcordance(sort, lineBase, anyWord, texts, text, o, out);
}

void writeConcordance(HitSort& hits, const std::vector<uint64_t>& lineBase, bool anyWord,
                      const CorpusText& texts, const Corpus& text, const Options& o,
                      const kit::Sink& out) {
  if (!anyWord) throw kit::Failure(text.shownName, "the text has no words");
  if (hits.size() == 0)
    throw kit::Failure(
        o.words.size() == 1 ? o.words[0] : text.shownName,
        o.words.size() == 1 ? "not in the text" : "none of the words is in the text");
  const LineLayout layout(text, o.tsv);
  if (o.tsv) out(layout.header());
  const unsigned workers = std::max(1u, kit::workerCount());
  hits.sorted(lineBase, kWriteBlock, [&](const std::vector<Place>& places) {
    const size_t parts = (places.size() + kWritePart - 1) / kWritePart;
    kit::inOrder(
        parts, workers,
        [&](size_t b, std::string& s) {
          s.clear();
          std::string bytes;
          const size_t end = std::min(places.size(), (b + 1) * kWritePart);
          for (size_t i = b * kWritePart; i < end; ++i) {
            const Place& p = places[i];
            const uint64_t size = texts.file(p.file).size();
            uint64_t from, to;
            contextSpan(p, size, from, to);
            layout.append(s, shownHit(texts.read(p.file, from, to, bytes), from, size, p));
          }
        },
        [&](size_t, std::string& s) { out(s); });
  });
}

}  // namespace korpix
