// KORPIX's shared pieces: word scanning with sentence ends, case folding, file sets, merging
// the workers' tables, the chunks' edges and the list layout.
#include "kit/korpix/corpus.h"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "kit/common/sentences.h"
#include "kit/common/text.h"
#include "kit/korpix/word_lists.h"

namespace korpix {

// ASCII letters are folded in place and all other characters go through utf8proc. Full case
// folding can turn one character into several, as "ß" into "ss", so the result may differ in
// length from the input.
std::string foldCase(std::string_view w) {
  std::string out;
  out.reserve(w.size());
  const char* p = w.data();
  const char* end = p + w.size();
  while (p < end) {
    auto b = static_cast<unsigned char>(*p);
    if (b < 0x80) {
      out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
      ++p;
      continue;
    }
    // decodeChar moves p past the character, so neither way out of this branch steps p itself.
    char32_t cp = kit::decodeChar(p, end);
    utf8proc_int32_t folded[8];
    int boundary = 0;
    utf8proc_ssize_t n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cp), folded, 8,
                                                 UTF8PROC_CASEFOLD, &boundary);
    // utf8proc returns a negative number on error and the length it needs when the buffer is too
    // small. In both cases the character is kept unfolded.
    if (n < 1 || n > 8) {
      kit::appendUtf8(out, cp);
      continue;
    }
    for (utf8proc_ssize_t i = 0; i < n; ++i) kit::appendUtf8(out, static_cast<char32_t>(folded[i]));
  }
  return out;
}

std::string asUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80)
      out += *p++;
    else
      kit::appendUtf8(out, kit::decodeChar(p, end));
  }
  return out;
}

// The one word found must also start at 0 and cover every byte, so a blank or mark before or after
// it gives false.
bool isOneWord(std::string_view s) {
  size_t words = 0;
  bool whole = false;
  kit::forEachWord(s, [&](std::string_view w, size_t at) {
    ++words;
    whole = at == 0 && w.size() == s.size();
  });
  return words == 1 && whole;
}

// Folding comes before the headword lookup, so with both options on the lemma list is asked for
// the folded form. A form without a headword stands for itself.
std::string compared(const Options& o, std::string_view w) {
  std::string c = o.fold ? foldCase(w) : std::string(w);
  if (o.lemmas)
    if (const std::string* h = o.lemmas->headOf(c)) return *h;
  return c;
}

// When true, scanChunk skips the table of spellings and enters words straight into `table`,
// leaving `spelled` empty.
bool asWritten(const Options& o) {
  return !o.fold && !o.lemmas;
}

// Returns the number of the spelling, not of its entry: when folding, "The" and "the" are two
// spellings whose spelledAs names one entry. Only the spelling's count grows by n; the entry's own
// count is left to the caller. h must be the hash of the spelling itself.
uint32_t Vocab::addSpelling(std::string_view spelling, uint64_t h, const Options& o, uint64_t n) {
  uint32_t s = spelled.add(spelling, h);
  // Numbers are handed out in order, so one equal to the array's size means a new spelling. The
  // three arrays at the end of this block must grow together to keep that test true.
  if (s == spelledCount.size()) {
    std::string c = compared(o, spelling);
    uint64_t ch = kit::hashWord(c);
    uint32_t e = table.add(c, ch);
    if (e == count.size()) count.push_back(0), files.emplace_back();
    if (o.lemmas && o.lemmas->isHead(c)) {
      // headword reaches only as far as the last headword met, so readers must check its size
      // before indexing.
      if (headword.size() <= e) headword.resize(e + 1, 0);
      headword[e] = 1;
    }
    spelledCount.push_back(0), spelledAs.push_back(e), spelledHash.push_back(ch);
  }
  spelledCount[s] += n;
  return s;
}

// Picks each entry's most frequent spelling: "the" 90 times and "The" 12 times shows "the". A tie
// goes to the spelling that sorts first, so the choice does not hang on the order in which workers
// were merged.
void Merged::chooseSpellings() {
  if (all.spelled.size() == 0) return;
  best.assign(all.table.size(), UINT32_MAX);
  for (uint32_t s = 0; s < all.spelled.size(); ++s) {
    const uint32_t e = all.spelledAs[s];
    if (e < all.headword.size() && all.headword[e]) continue;  // shown as the headword
    uint32_t& b = best[e];
    if (b == UINT32_MAX || all.spelledCount[s] > all.spelledCount[b] ||
        (all.spelledCount[s] == all.spelledCount[b] && all.spelled.word(s) < all.spelled.word(b)))
      b = s;
  }
}

const std::vector<uint32_t> FileSet::kNoMore;

// A `first` of UINT32_MAX marks the empty set. Otherwise the union is sorted without duplicates,
// the smallest number in `first` and the rest in more_: {3} with {1, 3} gives first 1 and more_
// {3}.
void FileSet::merge(const FileSet& o) {
  if (o.first == UINT32_MAX) return;
  if (first == UINT32_MAX) {
    *this = o;
    return;
  }
  // Two sets holding the same single file need no change, which spares the allocation below.
  if (!more_ && !o.more_ && first == o.first) return;
  std::vector<uint32_t> all{first};
  all.insert(all.end(), more().begin(), more().end());
  all.push_back(o.first);
  all.insert(all.end(), o.more().begin(), o.more().end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  first = all[0];
  more_ = all.size() > 1 ? std::make_unique<std::vector<uint32_t>>(all.begin() + 1, all.end())
                         : nullptr;
}

// t is emptied and describes this chunk alone, while v goes on growing over the worker's chunks.
void scanChunk(const kit::Chunk& ch, const Options& o, unsigned keep, Vocab& v, Tokens& t) {
  t.ids.clear(), t.ends.clear(), t.hashes.clear(), t.at.clear();
  std::string_view text = ch.text;
  const bool files = keep & kFiles, hashes = keep & kHashes, words = keep & kWords,
             sentences = words && (keep & kSentences), offsets = keep & kOffsets;
  size_t prev = 0;
  bool any = false;
  auto file = static_cast<uint32_t>(ch.file);
  const bool spellings = !asWritten(o);
  kit::forEachWord(text, [&](std::string_view w, size_t at) {
    // Whether a word ends a sentence is known only once the next one is found, so flags run one
    // word behind. Three words push two flags here and the third after the loop, leaving ends as
    // long as ids, which makeEdge relies on.
    if (words && any) t.ends.push_back(sentences && kit::endsSentence(text, prev, at));
    prev = at, any = true;
    uint64_t h;
    uint32_t e;
    if (spellings) {
      // Each spelling is looked up as it is; its compared form is made once per worker.
      uint32_t s = v.addSpelling(w, kit::hashWord(w), o, 1);
      e = v.spelledAs[s], h = v.spelledHash[s];
    } else {
      h = kit::hashWord(w);
      e = v.table.add(w, h);
      if (e == v.count.size()) v.count.push_back(0);
    }
    ++v.count[e];
    if (files) {  // a word's files are kept only when asked for
      // The direct path above grows only count, so files may lag behind the table by more than one
      // entry.
      if (e >= v.files.size()) v.files.resize(e + 1);
      v.files[e].add(file);
    }
    if (words) t.ids.push_back(e);
    if (hashes) t.hashes.push_back(h);
    if (offsets) t.at.push_back(static_cast<uint32_t>(at));
  });
  if (words && any) t.ends.push_back(sentences && kit::endsSentence(text, prev, text.size()));
}

// The ids stay the worker's own numbers until globalEdges. When the chunk has fewer than 2k words,
// head and tail overlap: with k 5 and 3 words both hold all three. The scan must have kept words,
// or ids and ends would be empty.
Edge makeEdge(const kit::Chunk& ch, unsigned worker, const Tokens& t, size_t k) {
  Edge e;
  e.index = ch.index, e.file = ch.file, e.n = t.ids.size(), e.worker = worker;
  size_t m = std::min(k, e.n);
  e.head.assign(t.ids.begin(), t.ids.begin() + static_cast<long>(m));
  e.headEnds.assign(t.ends.begin(), t.ends.begin() + static_cast<long>(m));
  e.tail.assign(t.ids.end() - static_cast<long>(m), t.ids.end());
  e.tailEnds.assign(t.ends.end() - static_cast<long>(m), t.ends.end());
  return e;
}

namespace {

// A worker's spellings of the words it merged (map: its entries' merged numbers, or kNone).
void mergeSpellings(const Vocab& v, const std::vector<uint32_t>& map, Merged& m) {
  for (uint32_t s = 0; s < v.spelled.size(); ++s) {
    if (map[v.spelledAs[s]] == kit::WordTable::kNone) continue;
    uint32_t g = m.all.spelled.add(v.spelled.word(s));
    // A spelling takes its entry from the first worker that brings it. Later workers agree, since
    // the same options give the same compared form.
    if (g == m.all.spelledCount.size())
      m.all.spelledCount.push_back(0), m.all.spelledAs.push_back(map[v.spelledAs[s]]),
          m.all.spelledHash.push_back(v.spelledHash[s]);
    m.all.spelledCount[g] += v.spelledCount[s];
  }
  for (uint32_t e = 0; e < v.headword.size(); ++e)
    if (v.headword[e] && map[e] != kit::WordTable::kNone) {
      if (m.all.headword.size() <= map[e]) m.all.headword.resize(map[e] + 1, 0);
      m.all.headword[map[e]] = 1;
    }
}

}  // namespace

// Each worker's table is emptied as soon as it is merged, so both copies are not held to the end.
// Afterwards toGlobal[w][e] is the only way from a worker's number to the merged one.
Merged mergeVocabs(std::vector<Vocab>& per) {
  Merged m;
  m.toGlobal.resize(per.size());
  for (size_t w = 0; w < per.size(); ++w) {
    Vocab& v = per[w];
    auto& map = m.toGlobal[w];
    map.resize(v.table.size());
    for (uint32_t e = 0; e < v.table.size(); ++e) {
      uint32_t g = m.all.add(v.table.word(e));
      map[e] = g;
      m.all.count[g] += v.count[e];
      if (e < v.files.size()) m.all.files[g].merge(v.files[e]);
      m.tokens += v.count[e];
    }
    mergeSpellings(v, map, m);
    v = Vocab();
  }
  m.chooseSpellings();
  return m;
}

// A word wanted by one worker needs its count from all of them: if worker 0 wants it and worker 1
// met it 3 times without wanting it, those 3 still count. So wanted words are entered first, then
// looked up for every worker, then summed.
Merged mergeWanted(std::vector<Vocab>& per, const std::vector<std::vector<uint8_t>>& wanted) {
  Merged m;
  m.toGlobal.resize(per.size());
  for (size_t w = 0; w < per.size(); ++w) {
    m.toGlobal[w].assign(per[w].table.size(), kit::WordTable::kNone);
    for (uint32_t e = 0; e < per[w].table.size(); ++e)
      if (e < wanted[w].size() && wanted[w][e]) m.toGlobal[w][e] = m.all.add(per[w].table.word(e));
  }
  // Each worker's other words looked up among the wanted ones, every worker on its own thread.
  std::vector<std::thread> threads;
  // No lock is needed: the merged table is complete and only read here, and each thread writes its
  // own map.
  for (size_t w = 0; w < per.size(); ++w)
    threads.emplace_back([&, w] {
      auto& map = m.toGlobal[w];
      for (uint32_t e = 0; e < map.size(); ++e)
        if (map[e] == kit::WordTable::kNone) map[e] = m.all.table.find(per[w].table.word(e));
    });
  for (auto& t : threads) t.join();
  for (size_t w = 0; w < per.size(); ++w) {
    Vocab& v = per[w];
    const auto& map = m.toGlobal[w];
    for (uint32_t e = 0; e < v.table.size(); ++e) {
      // Counted before the test for kNone, so that tokens is the size of the whole text and not of
      // the wanted words.
      m.tokens += v.count[e];
      if (map[e] != kit::WordTable::kNone) m.all.count[map[e]] += v.count[e];
    }
    mergeSpellings(v, map, m);
    v = Vocab();
  }
  m.chooseSpellings();
  return m;
}

// To be called once per set of edges, as a second call would take merged numbers for a worker's
// own. The sort puts the edges in text order, which wordsAfter needs.
void globalEdges(std::vector<Edge>& edges, const Merged& m) {
  std::sort(edges.begin(), edges.end(),
            [](const Edge& a, const Edge& b) { return a.index < b.index; });
  for (Edge& e : edges) {
    for (auto& id : e.head) id = m.toGlobal[e.worker][id];
    for (auto& id : e.tail) id = m.toGlobal[e.worker][id];
  }
}

void wordsAfter(const std::vector<Edge>& edges, size_t i, size_t k, std::vector<uint32_t>& ids,
                std::vector<uint8_t>& ends) {
  ids.clear(), ends.clear();
  // Short or empty chunks are passed through until k words are found or the file ends: with k 5
  // and following chunks of 2, 0 and 4 words, it takes 2 and then 3. The heads must have been cut
  // at k words or more, or words would be skipped.
  for (size_t j = i + 1; j < edges.size() && edges[j].file == edges[i].file && ids.size() < k;
       ++j) {
    const Edge& e = edges[j];
    for (size_t x = 0; x < e.head.size() && ids.size() < k; ++x)
      ids.push_back(e.head[x]), ends.push_back(e.headEnds[x]);
  }
}

// fds and names run in parallel, one per file; for standard input paths stays empty.
Corpus openCorpus(const std::string& dosName) {
  Corpus c;
  c.shownName = dosName;
  if (dosName == "-") {
    kit::refuseOutputAsInput(0, "standard input");
    c.shownName = "standard input";
    c.fds = {0};
    c.names = {"-"};
    return c;
  }
  for (const auto& path : kit::inputFiles(dosName)) {
    c.fds.push_back(kit::openHost(path, dosName));
    c.paths.push_back(path);
    size_t slash = path.rfind('/');
    c.names.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
  }
  return c;
}

// Breaks only at blanks and indents the following lines by two. A word wider than `width` stays
// whole, and the last line gets no line break.
std::string wrapped(const std::string& text, size_t width) {
  std::string out, line;
  size_t at = 0;
  while (at < text.size()) {
    size_t blank = text.find(' ', at);
    if (blank == std::string::npos) blank = text.size();
    std::string word = text.substr(at, blank - at);
    if (!line.empty() && kit::displayWidth(line) + 1 + kit::displayWidth(word) > width)
      out += line + '\n', line = "  ";
    line += (line.empty() || line == "  " ? "" : " ") + word;
    at = blank + 1;
  }
  return out + line;
}

namespace {

// A cell cut to `room` columns: its start and "...".
std::string cutToWidth(const std::string& text, size_t room) {
  if (kit::displayWidth(text) <= room) return text;
  size_t end = 0, used = 0;
  while (end < text.size()) {
    size_t next = end + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    size_t w = kit::displayWidth(std::string_view(text).substr(end, next - end));
    // Three columns are held back for the dots: "collocation" in 8 columns becomes "collo...". A
    // wide character that does not fit is dropped whole, so the result can be narrower than room.
    if (used + w + 3 > room) break;
    used += w, end = next;
  }
  return text.substr(0, end) + "...";
}

}  // namespace

// A row on the screen fits 80 columns: the gap between columns narrows to one blank, then the
// widest text column is cut, its longer cells ending in "..." (the tab-separated form keeps
// every cell whole). The gap to use.
std::string Table::fitScreen(std::vector<size_t>& width) const {
  constexpr size_t kScreen = 80;
  auto total = [&](size_t gap) {
    size_t sum = gap * (width.size() - 1);
    for (size_t w : width) sum += w;
    return sum;
  };
  // The test for no columns must come first, since size() - 1 would wrap around in total.
  if (width.empty() || total(2) <= kScreen) return "  ";
  if (total(1) <= kScreen) return " ";
  size_t cut = width.size();
  // Only text columns may be cut, the first of the widest on a tie. If all are numbers, nothing is
  // narrowed and the row runs past the screen.
  for (size_t c = 0; c < width.size(); ++c)
    if (!cols_[c].right && (cut == width.size() || width[c] > width[cut])) cut = c;
  if (cut < width.size()) {
    // The heading stays whole, and 4 columns leave room for a character and the dots, so a row may
    // still exceed 80. Widths 40, 30 and 10 take 82 with single gaps, so 40 becomes 38.
    size_t least = std::max<size_t>(kit::displayWidth(cols_[cut].name), 4);
    size_t over = total(1) - kScreen;
    width[cut] = std::max(least, width[cut] > over ? width[cut] - over : 0);
  }
  return " ";
}

void Table::write(const kit::Sink& out, bool tsv, const std::string& title,
                  const std::string& note) const {
  std::string s;
  auto flush = [&] {
    // Hands the text on in pieces of 64 KB or more, so a long list is never held whole as output.
    if (s.size() >= (1 << 16)) out(s), s.clear();
  };
  if (tsv) {
    for (size_t c = 0; c < cols_.size(); ++c) s += (c ? "\t" : "") + cols_[c].name;
    s += '\n';
    for (const auto& row : rows_) {
      for (size_t c = 0; c < row.size(); ++c) {
        if (c) s += '\t';
        // A tab or line break inside a cell would split the record, so it becomes a blank.
        for (char ch : row[c]) s += (ch == '\t' || ch == '\n') ? ' ' : ch;
      }
      s += '\n';
      flush();
    }
    if (!s.empty()) out(s);
    return;
  }
  std::vector<size_t> width(cols_.size());
  for (size_t c = 0; c < cols_.size(); ++c) width[c] = kit::displayWidth(cols_[c].name);
  for (const auto& row : rows_)
    for (size_t c = 0; c < row.size(); ++c)
      width[c] = std::max(width[c], kit::displayWidth(row[c]));
  // Must follow the measuring of all rows and precede the first line, because it narrows `width`
  // in place and cells are cut to that.
  const std::string gap = fitScreen(width);
  auto line = [&](const std::vector<std::string>& cells) {
    std::string l;
    for (size_t c = 0; c < cells.size(); ++c) {
      std::string cell = cutToWidth(cells[c], width[c]);
      size_t pad = width[c] - kit::displayWidth(cell);
      if (c) l += gap;
      if (cols_[c].right) l.append(pad, ' ');
      l += cell;
      if (!cols_[c].right && c + 1 < cells.size()) l.append(pad, ' ');
    }
    while (!l.empty() && l.back() == ' ') l.pop_back();
    s += l + '\n';
  };
  // The note is printed as it comes, so the caller wraps it, and only when there is a title.
  if (!title.empty()) s += wrapped(title, 79) + "\n" + (note.empty() ? "" : note + "\n") + "\n";
  std::vector<std::string> head;
  for (const auto& c : cols_) head.push_back(c.name);
  line(head);
  for (const auto& row : rows_) line(row), flush();
  if (!s.empty()) out(s);
}

std::string num(uint64_t n) {
  return std::to_string(n);
}

// The tab-separated form keeps ten significant digits for further computing, the screen a fixed
// number of decimals: 3.14159265359 gives "3.141592654" or, with 2 decimals, "3.14".
std::string score(double v, bool tsv, int decimals) {
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  if (tsv)
    std::snprintf(buf, sizeof buf, "%.10g", v);
  else
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string grouped(uint64_t n) {
  std::string d = std::to_string(n), out;
  for (size_t i = 0; i < d.size(); ++i) {
    // A comma goes where the digits left are a multiple of three, but not before the first:
    // 1234567 gives "1,234,567" and 123456 gives "123,456".
    if (i && (d.size() - i) % 3 == 0) out += ',';
    out += d[i];
  }
  return out;
}

}  // namespace korpix
