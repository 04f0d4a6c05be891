// The density plot: where each of a list of words falls through the text, as a bar of 70
// columns in shade characters, with its count, its range over equal parts and Juilland's D.
// Workers keep each chunk's hits as small differences; the plot places them once every chunk's
// length is known.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "kit/common/text.h"
#include "kit/common/varint.h"
#include "kit/korpix/corpus.h"
#include "kit/korpix/korpix.h"
#include "kit/korpix/lists.h"
#include "kit/korpix/places.h"
#include "kit/korpix/scan.h"
#include "kit/korpix/scores.h"

namespace korpix {
namespace {

// Counts where searched words fall in a text and draws the result as a bar and a table row per
// word. density picks one of two scans: plain words are matched by their number in a word table,
// other queries through QueryScan. In both, threads gather hits as position gaps within a chunk,
// and their results are merged after the scan. The chunk lengths then give the words per file,
// from which DensityCounts lays out its columns and parts; placeHits must come after that, as it
// turns the gaps into text positions. writeDensity finally reads the filled counts.
constexpr int kColumns = 70;

using kit::getVarint;
using kit::putVarint;

// One chunk's hits: per searched word, the gaps between the positions of its hits.
struct ChunkHits {
  // The chunk's place in the text, the number of its file, and how many words it holds, hits or
  // not.
  size_t index, file, n;
  // Varints one after another, one string per target. Positions count from 1 within the chunk, so
  // hits on its first and fifth words are kept as 1 and 4.
  std::vector<std::string> gaps;
};

// What one thread gathers, reached by the thread's number so that the scan needs no lock. Its
// files run parallel to the searched words, apart from the sets in v.
struct Worker {
  Vocab v;
  Tokens t;
  std::vector<ChunkHits> chunks;
  std::vector<FileSet> files;
};

}  // namespace

namespace {

// Places every chunk's hits (kept as gaps, in the order of the chunks) in the plot.
void placeHits(std::vector<ChunkHits>& chunks, DensityCounts& d) {
  // Threads finish chunks in no fixed order, but a chunk's start is the sum of the lengths before
  // it, so text order is needed first.
  std::sort(chunks.begin(), chunks.end(),
            [](const ChunkHits& a, const ChunkHits& b) { return a.index < b.index; });
  uint64_t start = 0;
  for (const auto& c : chunks) {
    for (size_t x = 0; x < c.gaps.size(); ++x) {
      uint64_t pos = start;  // one past the hit, counted from the start of the text
      for (const char* p = c.gaps[x].data(); p < c.gaps[x].data() + c.gaps[x].size();) {
        pos += getVarint(p);
        d.place(x, pos - 1);
      }
    }
    // Added for a chunk without hits too, or all later hits would land too early.
    start += c.n;
  }
}

// The density of word patterns, or of words with another near: the hits the query's scan finds,
// each placed by its word's number in its chunk.
void queryDensity(Corpus& text, const Options& o, const kit::Sink& out) {
  const Query& q = *o.query;
  const size_t targets = q.singles.size();
  CorpusText texts(text);
  kit::ChunkSource src(text.fds);
  const unsigned workers = std::max(1u, kit::workerCount());
  std::vector<SpellingCache> caches(workers, SpellingCache(q, o));
  struct Worker {
    std::vector<ChunkHits> chunks;
    std::vector<FileSet> files;
    std::vector<std::unordered_map<uint32_t, uint64_t>> matched;  // per target, by spelling
  };
  std::vector<Worker> per(workers);
  // Sized before the scan, because the callback indexes both by target without a check.
  for (auto& w : per) w.files.resize(targets), w.matched.resize(targets);
  kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned wi) {
    SpellingCache& cache = caches[wi];
    Worker& w = per[wi];
    ChunkHits h{ch.index, ch.file, 0, std::vector<std::string>(targets)};
    // One past the previous hit of each target, 0 at the chunk's start; gaps never reach across
    // chunks, so chunks can be scanned independently.
    std::vector<uint64_t> last(targets, 0);
    QueryScan scan(texts, q, cache, 0, 0, false);
    h.n = scan.run(ch,
                   [&](const QueryHit& hit) {
                     const Token& t = hit.toks[hit.first];
                     // One spelling may match several targets, and the hit then counts for each of
                     // them.
                     for (uint32_t x : cache.singles(t.spelling)) {
                       // The subtraction is unsigned, so a target's hits must arrive in rising
                       // order of ownAt.
                       putVarint(h.gaps[x], t.ownAt + 1 - last[x]);
                       last[x] = t.ownAt + 1;
                       w.files[x].add(static_cast<uint32_t>(ch.file));
                       ++w.matched[x][t.spelling];
                     }
                   })
              .words;
    w.chunks.push_back(std::move(h));
  });
  std::vector<std::vector<uint32_t>> globalOf;
  Merged m = mergeSpellings(caches, o, globalOf);
  std::vector<ChunkHits> chunks;
  std::vector<FileSet> files(targets);
  std::vector<std::vector<uint64_t>> matched(targets);
  for (size_t wi = 0; wi < workers; ++wi) {
    Worker& w = per[wi];
    for (auto& c : w.chunks) chunks.push_back(std::move(c));
    for (size_t x = 0; x < targets; ++x) {
      files[x].merge(w.files[x]);
      matched[x].resize(m.all.table.size());
      // Spelling numbers belong to one worker's cache; globalOf turns them into entries of the
      // merged table, where the counts of several workers add up.
      for (const auto& [sp, n] : w.matched[x]) matched[x][globalOf[wi][sp]] += n;
    }
    w = Worker();
  }
  caches.clear();
  std::vector<uint64_t> fileWords(text.fds.size(), 0);
  // Must cover all chunks before DensityCounts is built, since its columns and parts are cut from
  // these lengths.
  for (const auto& c : chunks) fileWords[c.file] += c.n;
  DensityCounts d(targets, o.parts, fileWords);
  d.files = std::move(files);
  for (size_t x = 0; x < targets; ++x) {
    const WordPattern& p = q.singles[x];
    d.labels[x] = p.typed();
    // A plain word takes the spelling the lists show, or keeps its typed form when the text lacks
    // it. A pattern keeps its typed form, and the words it matched go into the note.
    if (p.plain()) {
      const uint32_t g = m.all.table.find(p.word());
      if (g != kit::WordTable::kNone) d.labels[x] = m.shown(g);
      continue;
    }
    if (!d.note.empty()) d.note += '\n';
    d.note += wrapped(matchedWords(p.typed(), m, matched[x]), 79);
  }
  if (m.tokens > 0) placeHits(chunks, d);
  writeDensity(d, text, o, out);
}

}  // namespace

void density(Corpus& text, const Options& o, const kit::Sink& out) {
  if (o.query && !o.query->plainWordsOnly()) return queryDensity(text, o, out);
  const size_t targets = o.words.size();
  kit::ChunkSource src(text.fds);
  unsigned workers = kit::workerCount();
  std::vector<Worker> per(std::max(1u, workers));
  for (auto& w : per) {
    // The test id < targets below rests on this order, and on o.words holding no word twice: a
    // repeat would get no entry of its own and shift the later ones.
    for (const auto& word : o.words) w.v.add(word);  // entries 0.. are the searched words
    w.files.resize(targets);
  }
  kit::forEachChunk(src, workers, [&](const kit::Chunk& ch, unsigned wi) {
    Worker& w = per[wi];
    scanChunk(ch, o, kWords, w.v, w.t);
    ChunkHits h{ch.index, ch.file, w.t.ids.size(), std::vector<std::string>(targets)};
    std::vector<uint64_t> last(targets, 0);
    for (size_t i = 0; i < w.t.ids.size(); ++i) {
      uint32_t id = w.t.ids[i];
      if (id >= targets) continue;
      // Hits at i = 0 and i = 4 store 1 and 4; placeHits adds them up again to 1 and 5 and takes
      // off one.
      putVarint(h.gaps[id], i + 1 - last[id]);
      last[id] = i + 1;
      w.files[id].add(static_cast<uint32_t>(ch.file));
    }
    w.chunks.push_back(std::move(h));
  });
  std::vector<ChunkHits> chunks;
  std::vector<FileSet> files(targets);
  // Under /I each searched word is shown as the text spells it most often.
  Merged spellings;
  // Added in the same order as in the workers, so that entry x is again searched word x when the
  // labels are read.
  for (const auto& word : o.words) spellings.all.add(word);
  for (auto& w : per) {
    for (auto& c : w.chunks) chunks.push_back(std::move(c));
    for (size_t x = 0; x < targets; ++x) files[x].merge(w.files[x]);
    for (uint32_t sp = 0; sp < w.v.spelled.size(); ++sp)
      if (w.v.spelledAs[sp] < targets)
        spellings.all.addSpelling(w.v.spelled.word(sp), kit::hashWord(w.v.spelled.word(sp)), o,
                                  w.v.spelledCount[sp]);
    w = Worker();
  }
  // Waits for the counts of all workers, since the most frequent spelling of one worker need not
  // be that of the whole text.
  spellings.chooseSpellings();
  std::sort(chunks.begin(), chunks.end(),
            [](const ChunkHits& a, const ChunkHits& b) { return a.index < b.index; });
  std::vector<uint64_t> fileWords(text.fds.size(), 0);
  for (const auto& c : chunks) fileWords[c.file] += c.n;
  DensityCounts d(targets, o.parts, fileWords);
  d.files = std::move(files);
  for (uint32_t x = 0; x < targets; ++x) d.labels[x] = spellings.shown(x);
  placeHits(chunks, d);
  writeDensity(d, text, o, out);
}

// The order must match the cells of the rows added under these columns; writeDensity asks for D
// and fills all eight.
std::vector<Table::Column> dispersionColumns(bool juilland) {
  std::vector<Table::Column> c = {{"word", false}, {"count", true}, {"per 1000", true},
                                  {"files", true}, {"range", true}, {"parts", true}};
  if (juilland) c.push_back({"D", true});
  c.push_back({"DP", true});
  return c;
}

uint64_t total(const std::vector<uint64_t>& v) {
  uint64_t n = 0;
  for (uint64_t x : v) n += x;
  return n;
}

// parts takes its size from layout, which may differ from nparts: with 0 the title speaks of one
// part a file.
DensityCounts::DensityCounts(size_t targets, int nparts, const std::vector<uint64_t>& fileWords)
    : tokens(total(fileWords)),
      columns(fileWords, kColumns, PartLayout::Overflow::WholeFiles),
      layout(fileWords, static_cast<size_t>(nparts), PartLayout::Overflow::PartPerFile),
      count(targets, 0),
      cols(targets, std::vector<uint64_t>(kColumns)),
      parts(targets, std::vector<uint64_t>(layout.parts())),
      files(targets),
      labels(targets),
      filesWithWords(static_cast<size_t>(
          std::count_if(fileWords.begin(), fileWords.end(), [](uint64_t n) { return n > 0; }))) {}

// at counts words from 0 over the whole text, across file boundaries, and belongs below tokens.
void DensityCounts::place(size_t x, uint64_t at) {
  ++count[x];
  ++cols[x][columns.of(at)];
  ++parts[x][layout.of(at)];
}

void writeDensity(const DensityCounts& d, const Corpus& text, const Options& o,
                  const kit::Sink& out) {
  // Indexes the arrays of d, so o.words needs as many entries as d has targets.
  const size_t targets = o.words.size();
  const uint64_t N = d.tokens;
  const size_t G = d.layout.parts();
  const auto& count = d.count;
  const auto& cols = d.cols;
  const auto& parts = d.parts;
  const auto& files = d.files;
  partsFit(N, text, o);
  // Fails only when no word has a hit; one missing word among several still gets an empty bar and
  // a row of zeros. Past this point N is above 0, so it can be divided by.
  if (std::all_of(count.begin(), count.end(), [](uint64_t n) { return n == 0; }))
    throw kit::Failure(targets == 1 ? o.words[0] : text.shownName,
                       targets == 1 ? "not in the text" : "none of the words is in the text");

  Table t(dispersionColumns(true));
  std::string plot;
  size_t label = 4;
  auto shown = [&](size_t x) -> const std::string& {
    return d.labels.size() > x && !d.labels[x].empty() ? d.labels[x] : o.words[x];
  };
  for (size_t x = 0; x < targets; ++x) label = std::max(label, kit::displayWidth(shown(x)));
  // Names take between 4 and 8 screen columns, which keeps a row within 8 + 1 + 70 = 79.
  label = std::min<size_t>(label, 8);
  for (size_t x = 0; x < targets; ++x) {
    uint64_t range = 0;
    for (uint64_t n : parts[x]) range += n > 0;
    const auto& sizes = d.layout.sizes();
    std::vector<std::pair<uint32_t, uint64_t>> where;
    // griesDP takes just the parts with hits, each with its number, while juillandD reads the full
    // array.
    for (size_t i = 0; i < G; ++i)
      if (parts[x][i]) where.emplace_back(static_cast<uint32_t>(i), parts[x][i]);
    double dj = count[x] ? juillandD(parts[x].data(), sizes.data(), G) : 0.0;
    double dp = count[x] ? griesDP(where, count[x], sizes, N) : 0.0;
    t.add({shown(x), num(count[x]), score(1000.0 * static_cast<double>(count[x]) / N, o.tsv),
           num(files[x].size()), num(range), num(G), score(dj, o.tsv, 3), score(dp, o.tsv, 3)});
    // The bar: each column's hits against the busiest column of this word, in four shades.
    uint64_t most = *std::max_element(cols[x].begin(), cols[x].end());
    std::string name = shown(x);
    while (kit::displayWidth(name) > label) {  // whole characters only
      while ((static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
      name.pop_back();
    }
    plot += name + std::string(label - kit::displayWidth(name), ' ') + ' ';
    for (uint64_t n : cols[x]) {
      static const char* const kShade[] = {" ", "\u2591", "\u2592", "\u2593", "\u2588"};
      // Rounds up, so that a single hit still shows. With most = 8, 1 or 2 hits give shade 1, 3
      // give (12 + 7) / 8 = 2, and 8 give 4. A word without hits has most = 0, but then n is 0 and
      // nothing is divided.
      plot += kShade[n == 0 ? 0 : (4 * n + most - 1) / most];
    }
    plot += '\n';
  }
  // The bars are left out here, so that the output stays pure rows and columns.
  if (o.tsv) {
    t.write(out, true, "");
    return;
  }
  std::string title = "Density in " + text.shownName + " (" + grouped(N) + " words; ";
  // A column's width in words is named just for a single file with words, rounded up: 7001 words
  // give (7001 + 69) / 70 = 101.
  if (o.parts == 0)
    title += std::to_string(G) + " parts, one a file, for range, D and DP)";
  else if (d.filesWithWords > 1)
    title +=
        "columns and parts within the files, " + std::to_string(G) + " parts for range, D and DP)";
  else
    title += "a column is " + grouped((N + kColumns - 1) / kColumns) + " words, " +
             std::to_string(G) + " equal parts for range, D and DP)";
  out(wrapped(title, 79) + "\n" + (d.note.empty() ? "" : d.note + "\n") + "\n" + plot + "\n");
  t.write(out, false, "");
}

}  // namespace korpix
