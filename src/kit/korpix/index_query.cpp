// KORPIX's lists made from a corpus index: the searched words' positions looked up, only the
// words around them read from the text order and only the lines printed read from the text,
// and the counts handed to the same routines that write the lists of a scan.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <optional>
#include <thread>
#include <unordered_map>

#include "kit/common/parallel.h"
#include "kit/common/text.h"
#include "kit/korpix/corpus.h"
#include "kit/korpix/hits.h"
#include "kit/korpix/index.h"
#include "kit/korpix/lists.h"
#include "kit/korpix/places.h"
#include "kit/korpix/query.h"

namespace korpix {
namespace {

// The corpus as the lists name it.
Corpus namesOf(const IndexedCorpus& c) {
  Corpus t;
  t.shownName = c.shownName;
  for (const IndexedFile& f : c.files) t.names.push_back(f.name), t.paths.push_back(f.path);
  return t;
}

// Opens the indexed files to be read as a text.
Corpus textOf(const IndexedCorpus& c) {
  Corpus t = namesOf(c);
  for (const IndexedFile& f : c.files) t.fds.push_back(kit::openHost(f.path, f.name));
  return t;
}

// What the lists count a word as: itself, or under /I its folded word.
class Keys {
 public:
  Keys(const Index& ix, bool fold) : ix_(ix), fold_(fold) {
    if (fold) foldOf_ = &ix.foldOf();
  }
  uint32_t of(uint32_t id) const { return fold_ ? (*foldOf_)[id] : id; }
  std::string_view word(uint32_t k) const { return fold_ ? ix_.foldWord(k) : ix_.word(k); }
  uint64_t count(uint32_t k) const { return fold_ ? ix_.foldCount(k) : ix_.count(k); }
  uint32_t files(uint32_t k) const { return fold_ ? ix_.foldFiles(k) : ix_.files(k); }
  uint32_t size() const { return fold_ ? ix_.foldTypes() : ix_.types(); }
  uint32_t find(std::string_view w) const { return fold_ ? ix_.findFold(w) : ix_.find(w); }
  // The words a search word stands for.
  std::vector<uint32_t> spellings(std::string_view w) const {
    uint32_t k = find(w);
    if (k == Index::kNone) return {};
    return fold_ ? ix_.members(k) : std::vector<uint32_t>{k};
  }
  // The word a list shows for a key: the word, or its most frequent spelling (the first in byte
  // order of equally frequent ones).
  std::string_view shown(uint32_t k) const {
    if (!fold_) return ix_.word(k);
    uint32_t best = Index::kNone;
    for (uint32_t id : ix_.members(k))
      if (best == Index::kNone || ix_.count(id) > ix_.count(best) ||
          (ix_.count(id) == ix_.count(best) && ix_.word(id) < ix_.word(best)))
        best = id;
    return best == Index::kNone ? ix_.foldWord(k) : ix_.word(best);
  }
  // Adds the spellings of a key to a table of compared words, as the scan meets them.
  void addSpellings(Merged& m, uint32_t k, const Options& o) const {
    if (!fold_) return;
    for (uint32_t id : ix_.members(k))
      m.all.addSpelling(ix_.word(id), kit::hashWord(ix_.word(id)), o, ix_.count(id));
  }
  // The positions of a search word, in order.
  std::vector<uint64_t> hits(std::string_view w) const {
    std::vector<uint64_t> p;
    for (uint32_t id : spellings(w)) ix_.positions(id, p);
    std::sort(p.begin(), p.end());
    return p;
  }

 private:
  const Index& ix_;
  bool fold_;
  const std::vector<uint32_t>* foldOf_ = nullptr;
};

// A file set that only has to know how many files it holds.
FileSet filesCounted(uint32_t n) {
  FileSet f;
  for (uint32_t i = 0; i < n; ++i) f.add(i);
  return f;
}

// Every word of the index with its count and files, as the scan's merged table has them.
Merged wholeVocabulary(const Index& ix, const Options& o) {
  Keys keys(ix, o.fold);
  Merged m;
  m.tokens = ix.tokens();
  for (uint32_t k = 0; k < keys.size(); ++k) {
    uint32_t e = m.all.add(keys.word(k));
    m.all.count[e] = keys.count(k);
    m.all.files[e] = filesCounted(keys.files(k));
    keys.addSpellings(m, k, o);
  }
  m.chooseSpellings();
  return m;
}

struct FileSpan {
  uint64_t first, end;
};
FileSpan spanOf(const Index& ix, uint32_t f) {
  const IndexedFile& file = ix.corpus().files[f];
  return {file.firstToken, file.firstToken + file.tokens};
}

void vocabularyOf(const Index& ix, const Options& o, const Corpus& names, const kit::Sink& out) {
  Keys keys(ix, o.fold);
  VocabCounts v;
  v.tokens = ix.tokens(), v.types = keys.size();
  v.hapax = ix.hapax(o.fold), v.dis = ix.dis(o.fold);
  v.ratioSum = ix.sttrSum(o.fold), v.parts = ix.sttrParts(o.fold);
  writeVocabulary(v, names, o, out);
}

void densityOf(const Index& ix, const Options& o, const Corpus& names, const kit::Sink& out) {
  Keys keys(ix, o.fold);
  std::vector<uint64_t> fileWords;
  for (const auto& f : ix.corpus().files) fileWords.push_back(f.tokens);
  DensityCounts d(o.words.size(), o.parts, fileWords);
  for (size_t x = 0; x < o.words.size(); ++x) {
    uint32_t k = keys.find(o.words[x]);
    if (o.fold && k != Index::kNone) d.labels[x] = keys.shown(k);
  }
  for (size_t x = 0; x < o.words.size(); ++x)
    for (uint64_t p : keys.hits(o.words[x])) {
      d.place(x, p);
      d.files[x].add(ix.fileOf(p));
    }
  writeDensity(d, names, o, out);
}

// The table of the words a list holds, each added once with its count in the text.
class Entries {
 public:
  Entries(const Keys& keys, Merged& m, const Options& o) : keys_(keys), m_(m), o_(o) {}
  uint32_t of(uint32_t key) {
    auto [it, fresh] = entry_.try_emplace(key, 0);
    if (fresh) {
      it->second = m_.all.add(keys_.word(key));
      m_.all.count[it->second] = keys_.count(key);
      keys_.addSpellings(m_, key, o_);
    }
    return it->second;
  }

 private:
  const Keys& keys_;
  Merged& m_;
  const Options& o_;
  std::unordered_map<uint32_t, uint32_t> entry_;
};

// A file of the corpus, for the lines the lists read: read where they lie, a few hundred bytes
// here and there (mapping the file costs more, in faults and in letting the pages go).
class TextFile {
 public:
  explicit TextFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw kit::Failure(path, kit::systemReason(errno));
  }
  ~TextFile() { ::close(fd_); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  // The n bytes at `at`, into buf.
  std::string_view bytes(uint64_t at, uint64_t n, std::string& buf) const {
    buf.resize(n);
    for (size_t got = 0; got < n;) {
      ssize_t r = ::pread(fd_, buf.data() + got, n - got, static_cast<off_t>(at + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) throw IndexDamaged{"a line lies outside its file", nullptr};
      got += static_cast<size_t>(r);
    }
    return buf;
  }
  // A line's text without its line end, as the line reader hands it out.
  std::string_view line(const Index::Line& l, std::string& buf) const {
    std::string_view s = bytes(l.byte, l.bytes, buf);
    if (!s.empty() && s.back() == '\n') {
      s.remove_suffix(1);
      if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    }
    return s;
  }

 private:
  int fd_;
};

// The words of the text at given positions, read from the pieces of lines that hold them: a
// stretch of one file kept split into words, since the positions asked for come in text order.
class TextWords {
 public:
  explicit TextWords(const Index& ix) : ix_(ix), files_(ix.corpus().files.size()) {}
  // The words from position `from` to `to` (exclusive, within file f), as views of the text.
  const std::string_view* span(uint32_t f, uint64_t from, uint64_t to) {
    if (f != file_ || from < first_ || from > first_ + words_.size()) start(from);
    if (from - first_ > 4096 && from - first_ > words_.size() / 2) {  // what lies behind
      words_.erase(words_.begin(), words_.begin() + static_cast<long>(from - first_));
      where_.erase(where_.begin(), where_.begin() + static_cast<long>(from - first_));
      first_ = from;
      while (!held_.empty() && held_.front().end <= first_) held_.pop_front();
    }
    while (first_ + words_.size() < to) extend();
    return words_.data() + (from - first_);
  }
  // Where a word of the last span lies in its file, and its line (from 1).
  struct Where {
    uint64_t start, end, line;
  };
  const Where& where(uint64_t pos) const { return where_[pos - first_]; }
  const TextFile& file(uint32_t f) {
    if (!files_[f]) files_[f] = std::make_unique<TextFile>(ix_.corpus().files[f].path);
    return *files_[f];
  }

 private:
  void start(uint64_t pos) {
    words_.clear(), where_.clear(), held_.clear();
    last_ = ix_.pieceOf(pos);
    file_ = last_.file, first_ = last_.firstToken;
    add();
  }
  void extend() {
    if (!ix_.nextPiece(last_)) ix_.damaged("the line table is damaged");
    add();
  }
  void add() {
    size_t before = words_.size();
    Held& h = held_.emplace_back();
    h.end = last_.firstToken + last_.tokens;
    std::string_view text = file(file_).bytes(last_.byte, last_.bytes, h.text);
    kit::forEachWord(text, [&](std::string_view w, size_t at, size_t len) {
      // A word that is not UTF-8 comes decoded, in a copy that lasts until the next word.
      if (w.data() < text.data() || w.data() >= text.data() + text.size())
        w = h.copies.emplace_back(w);
      words_.push_back(w);
      where_.push_back({last_.byte + at, last_.byte + at + len, last_.line.number});
    });
    if (words_.size() - before != last_.tokens) ix_.damaged("a line's words are not as indexed");
  }
  // A piece read, with the words decoded from code page 437, while its words are wanted.
  struct Held {
    std::string text;
    std::deque<std::string> copies;
    uint64_t end = 0;  // the position after its last word
  };
  const Index& ix_;
  std::vector<std::unique_ptr<TextFile>> files_;
  uint32_t file_ = UINT32_MAX;
  uint64_t first_ = 0;  // the position of words_[0]
  std::vector<std::string_view> words_;
  std::vector<Where> where_;  // of each of words_
  std::deque<Held> held_;
  Index::Piece last_{};
};

// Which words of windows of the text end a sentence, from the index's list. The windows come in
// text order (none starts before the one before it); they may overlap.
class SentenceEnds {
 public:
  explicit SentenceEnds(const Index& ix) : ix_(ix) {}
  void read(uint64_t from, uint64_t to, std::vector<uint8_t>& ends) {
    if (!open_) list_ = ix_.sentenceEnds(), open_ = true, more_ = list_.next(next_);
    while (!met_.empty() && met_.front() < from) met_.pop_front();
    if (met_.empty() && more_ && next_ < from) more_ = list_.seek(from, next_);
    for (; more_ && next_ < to; more_ = list_.next(next_)) met_.push_back(next_);
    if (list_.bad()) ix_.damaged("the sentence ends are damaged");
    ends.assign(to - from, 0);
    for (uint64_t e : met_) {
      if (e >= to) break;
      ends[e - from] = 1;
    }
  }

 private:
  const Index& ix_;
  kix::ListReader list_;
  bool open_ = false, more_ = false;
  uint64_t next_ = 0;
  std::deque<uint64_t> met_;  // the ends read that the next window may hold
};

// The words of windows of the text as the lists count them: each word met numbered once (as
// the text spells it) with its key, and the sentence ends from the index.
class Windows {
 public:
  Windows(const Index& ix, const Keys& keys) : ix_(ix), keys_(keys), text_(ix), ends_(ix) {}
  // The words from `from` to `to` (exclusive, within file f) as numbers of words met, and when
  // asked whether each ends a sentence. The windows come in text order.
  void read(uint32_t f, uint64_t from, uint64_t to, std::vector<uint32_t>& met,
            std::vector<uint8_t>* ends = nullptr) {
    met.clear();
    const std::string_view* words = text_.span(f, from, to);
    for (uint64_t j = from; j < to; ++j) {
      std::string_view w = words[j - from];
      uint32_t k = seen_.add(w);
      if (k == keyOf_.size()) {
        uint32_t id = ix_.find(w);
        if (id == Index::kNone) ix_.damaged("a word of the text is not in it");
        keyOf_.push_back(keys_.of(id));
      }
      met.push_back(k);
    }
    if (ends) ends_.read(from, to, *ends);
  }
  uint32_t keyOf(uint32_t met) const { return keyOf_[met]; }
  uint32_t metCount() const { return static_cast<uint32_t>(keyOf_.size()); }

 private:
  const Index& ix_;
  const Keys& keys_;
  TextWords text_;
  kit::WordTable seen_;
  std::vector<uint32_t> keyOf_;
  SentenceEnds ends_;
};

// The threads inRanges runs for n items in ranges of at least `least`.
unsigned rangeThreads(size_t n, size_t least) {
  return static_cast<unsigned>(
      std::max<size_t>(1, std::min<size_t>(kit::workerCount(), n / std::max<size_t>(least, 1))));
}

// Runs work(from, to, result, thread) over [0, n) cut into consecutive ranges of at least
// `least`, one a thread (numbered from 0); the results in the ranges' order. What a thread
// throws is thrown once all are done.
template <class R, class F>
std::vector<R> inRanges(size_t n, size_t least, F work) {
  const unsigned T = rangeThreads(n, least);
  std::vector<R> results(T);
  std::vector<std::exception_ptr> failed(T);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < T; ++t)
    pool.emplace_back([&, t] {
      try {
        work(n * t / T, n * (t + 1) / T, results[t], t);
      } catch (...) {
        failed[t] = std::current_exception();
      }
    });
  for (auto& th : pool) th.join();
  for (auto& f : failed)
    if (f) std::rethrow_exception(f);
  return results;
}

void collocatesOf(const Index& ix, const Options& o, const Corpus& names, const kit::Sink& out) {
  Keys keys(ix, o.fold);
  const std::string& node = o.words.at(0);
  const auto L = static_cast<uint64_t>(o.left), R = static_cast<uint64_t>(o.right);
  const std::vector<uint64_t> hits = keys.hits(node);
  // Each range of hits counts the words of its windows by the words it met.
  struct Counted {
    std::vector<uint32_t> keyOf;
    Window window;
  };
  std::vector<Counted> parts =
      inRanges<Counted>(hits.size(), 2048, [&](size_t a, size_t b, Counted& c, unsigned) {
        Windows windows(ix, keys);
        std::vector<uint32_t> met;
        for (size_t i = a; i < b; ++i) {
          const uint64_t p = hits[i];
          uint32_t f = ix.fileOf(p);
          FileSpan s = spanOf(ix, f);
          uint64_t from = std::max(s.first, p >= L ? p - L : 0), to = std::min(s.end, p + R + 1);
          windows.read(f, from, to, met);
          c.window.grow(windows.metCount());
          for (uint64_t j = from; j < to; ++j) {
            if (j == p) continue;
            uint32_t k = met[j - from];
            ++(j < p ? c.window.left : c.window.right)[k];
            c.window.files[k].add(f);
          }
        }
        for (uint32_t k = 0; k < windows.metCount(); ++k) c.keyOf.push_back(windows.keyOf(k));
      });
  Merged m;
  m.tokens = ix.tokens();
  m.all.add(node);  // entry 0, as in the scan
  Entries entries(keys, m, o);
  uint32_t nodeKey = keys.find(node);
  if (nodeKey != Index::kNone) entries.of(nodeKey);
  Window all;
  for (const Counted& c : parts)
    for (uint32_t k = 0; k < c.keyOf.size(); ++k) {
      uint32_t e = entries.of(c.keyOf[k]);
      all.grow(e + 1);
      all.left[e] += c.window.left[k], all.right[e] += c.window.right[k];
      all.files[e].merge(c.window.files[k]);
    }
  all.grow(m.all.table.size());
  m.chooseSpellings();
  writeCollocates(m, all, 0, names, o, out);
}

// Keywords: every word of the index against the reference's counts, on several threads.
void keywordsOf(const Index& ix, const Options& o, const Merged& r, bool list, const Corpus& names,
                const Corpus& refNames, const kit::Sink& out) {
  if (r.tokens == 0) throw kit::Failure(refNames.shownName, "the reference has no words");
  Keys keys(ix, o.fold);
  struct Part {
    std::optional<KeywordRows> rows;
    std::vector<uint32_t> found;  // the reference's words met
  };
  std::vector<Part> parts =
      inRanges<Part>(keys.size(), 1 << 14, [&](size_t a, size_t b, Part& p, unsigned) {
        p.rows.emplace(ix.tokens(), r.tokens, o);
        for (auto k = static_cast<uint32_t>(a); k < b; ++k) {
          uint32_t re = r.all.table.find(keys.word(k));
          if (re != kit::WordTable::kNone) p.found.push_back(re);
          p.rows->consider(keys.shown(k), keys.count(k),
                           re == kit::WordTable::kNone ? 0 : r.all.count[re], keys.files(k));
        }
      });
  KeywordRows rows(ix.tokens(), r.tokens, o);
  std::vector<bool> met(r.all.table.size(), false);
  for (Part& p : parts) {
    rows.add(std::move(*p.rows));
    for (uint32_t e : p.found) met[e] = true;
  }
  for (uint32_t e = 0; e < r.all.table.size(); ++e)
    if (!met[e]) rows.consider(r.shown(e), 0, r.all.count[e], 0);
  rows.write(list, names, refNames, out);
}

// Clusters holding a word: every sequence around each of its hits, counted once even when it
// holds several hits.
void clustersOf(const Index& ix, const Options& o, const Corpus& names, const kit::Sink& out) {
  Keys keys(ix, o.fold);
  const auto lo = static_cast<uint64_t>(o.minLen), hi = static_cast<uint64_t>(o.maxLen);
  struct Seen {
    uint64_t count = 0;
    FileSet files;
    uint64_t length = 0;
  };
  std::unordered_map<std::string, Seen> seen;
  std::vector<uint64_t> hits = keys.hits(o.words[0]);
  Windows windows(ix, keys);
  std::vector<uint32_t> words;
  std::vector<uint8_t> ends;
  std::string key;
  for (size_t i = 0; i < hits.size(); ++i) {
    const uint64_t p = hits[i];
    uint32_t f = ix.fileOf(p);
    FileSpan s = spanOf(ix, f);
    uint64_t from = std::max(s.first, p + 1 >= hi ? p + 1 - hi : 0), to = std::min(s.end, p + hi);
    windows.read(f, from, to, words, &ends);
    for (uint64_t start = from; start <= p; ++start) {
      if (i > 0 && hits[i - 1] >= start) continue;  // counted at the hit before
      key.clear();
      for (uint64_t len = 1; len <= hi && start + len <= to; ++len) {
        uint64_t last = start + len - 1;
        uint32_t k = windows.keyOf(words[last - from]);
        key.append(reinterpret_cast<const char*>(&k), 4);
        if (len >= lo && last >= p) {
          Seen& x = seen[key];
          ++x.count, x.files.add(f), x.length = len;
        }
        if (ends[last - from]) break;  // a sentence ends after it
      }
    }
  }
  const uint64_t minFreq = o.minFreq ? o.minFreq : 2;
  std::vector<ClusterRow> rows;
  for (const auto& [k, x] : seen) {
    if (x.count < minFreq) continue;
    std::string words;
    for (size_t at = 0; at < k.size(); at += 4) {
      uint32_t id;
      std::memcpy(&id, k.data() + at, 4);
      if (at) words += ' ';
      words += keys.shown(id);
    }
    rows.push_back(ClusterRow{x.count, x.files.size(), x.length, std::move(words)});
  }
  std::sort(rows.begin(), rows.end(), clusterBefore);
  uint64_t mustCount = 0;
  for (uint32_t id : keys.spellings(o.words[0])) mustCount += ix.count(id);
  writeClusters(rows, ix.tokens(), mustCount, names, o, out);
}

// The index's words a pattern stands for, as the lists compare them.
std::vector<uint32_t> wordsMatching(const Index& ix, const Keys& keys, const WordPattern& p,
                                    const Options& o) {
  if (p.plain()) return keys.spellings(p.word());
  // Every word of the vocabulary tried, on several threads.
  auto parts = inRanges<std::vector<uint32_t>>(
      ix.types(), 1 << 14, [&](size_t a, size_t b, std::vector<uint32_t>& out, unsigned) {
        for (auto id = static_cast<uint32_t>(a); id < b; ++id)
          if (p.matches(compared(o, ix.word(id)))) out.push_back(id);
      });
  std::vector<uint32_t> ids;
  for (const auto& part : parts) ids.insert(ids.end(), part.begin(), part.end());
  return ids;
}

// Where a query's hits may start, in order and each once: for each alternative the positions of
// its rarest word, less that word's distance from the alternative's start (a range of distances
// after a ** gap). False when a phrase has no word to start from.
bool candidateStarts(const Index& ix, const Keys& keys, const Query& q, const Options& o,
                     std::vector<uint64_t>& out) {
  for (const WordPattern& p : q.singles)
    for (uint32_t id : wordsMatching(ix, keys, p, o)) ix.positions(id, out);
  for (const Phrase& ph : q.phrases) {
    std::vector<uint32_t> best;
    uint64_t bestCount = UINT64_MAX, bestLo = 0, bestHi = 0, lo = 0, hi = 0;
    for (const Slot& s : ph.slots) {
      if (s.kind == Slot::Kind::Word) {
        std::vector<uint32_t> ids = wordsMatching(ix, keys, q.slotPatterns[s.pattern], o);
        uint64_t n = 0;
        for (uint32_t id : ids) n += ix.count(id);
        if (n < bestCount) best = std::move(ids), bestCount = n, bestLo = lo, bestHi = hi;
      }
      lo += s.kind != Slot::Kind::Gap;
      hi += s.kind == Slot::Kind::Gap ? 3 : 1;
    }
    if (bestCount == UINT64_MAX) return false;
    std::vector<uint64_t> at;
    for (uint32_t id : best) ix.positions(id, at);
    for (uint64_t c : at)
      for (uint64_t d = bestLo; d <= bestHi && d <= c; ++d) out.push_back(c - d);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return true;
}

// Decides each place a hit may start at as the scan decides a word of the text: the query
// matched on the words around it (with the sentence ends), within its file; a hit goes to the
// sort with its place and its keys.
class QueryHits {
 public:
  QueryHits(const Index& ix, const Query& q, const Options& o, const std::vector<int>& keys,
            HitSort& sort, unsigned feeder)
      : ix_(ix),
        q_(q),
        keys_(keys),
        sort_(sort),
        feeder_(feeder),
        cache_(q, o),
        text_(ix),
        ends_(ix) {
    const auto near = static_cast<uint64_t>(q.nearDistance());
    behind_ = std::max<uint64_t>(kHitSide, near);
    ahead_ = q.longest() - 1 + std::max<uint64_t>(kHitSide, near);
  }
  void at(uint64_t s) {
    const uint32_t f = ix_.fileOf(s);
    const FileSpan span = spanOf(ix_, f);
    const uint64_t from = std::max(span.first, s >= behind_ ? s - behind_ : 0);
    const uint64_t to = std::min(span.end, s + ahead_ + 1);
    const std::string_view* words = text_.span(f, from, to);
    const size_t n = to - from, i = s - from;
    spellings_.resize(n), masks_.resize(n);
    for (size_t j = 0; j < n; ++j) {
      spellings_[j] = cache_.of(words[j]);
      masks_[j] = cache_.mask(spellings_[j]);
    }
    ends_.read(from, to, marks_);
    const size_t len = q_.matchAt(&masks_[i], &marks_[i], n - i);
    if (len == 0 || !q_.nearOk(masks_.data(), marks_.data(), n, i, i + len - 1)) return;
    // The folded words a key can name: kHitSide on each side of the hit, and the hit's own.
    const size_t a = i >= kHitSide ? i - kHitSide : 0, b = std::min(n, i + len + kHitSide);
    around_.clear();
    for (size_t x = a; x < b; ++x) around_.push_back(cache_.folded(spellings_[x]));
    keyBuf_.clear();
    appendHitKeys(keyBuf_, keys_, around_, i - a, i - a + len - 1);
    const TextWords::Where first = text_.where(s), last = text_.where(s + len - 1);
    sort_.add(feeder_, Place{f, first.start, last.end, first.line}, s, keyBuf_);
  }

 private:
  const Index& ix_;
  const Query& q_;
  const std::vector<int>& keys_;
  HitSort& sort_;
  unsigned feeder_;
  SpellingCache cache_;
  TextWords text_;
  SentenceEnds ends_;
  uint64_t behind_, ahead_;
  std::vector<uint32_t> spellings_;
  std::vector<uint64_t> masks_;
  std::vector<uint8_t> marks_;
  std::vector<std::string_view> around_;
  std::string keyBuf_;
};

// The concordance: the query's hits found from the positions of its words and decided on the
// words around them; the one writer shows the printed hits from the text.
void concordanceOf(const Index& ix, const Options& o, const std::vector<uint64_t>& starts,
                   const Corpus& names, const kit::Sink& out) {
  const std::vector<int> sortKeys = concordanceKeys(o.order);
  const unsigned T = rangeThreads(starts.size(), 4096);
  HitSort sort(hitMemory(o.memory, T), T);
  inRanges<char>(starts.size(), 4096, [&](size_t a, size_t b, char&, unsigned t) {
    QueryHits hits(ix, *o.query, o, sortKeys, sort, t);
    for (size_t n = a; n < b; ++n) hits.at(starts[n]);
  });
  Corpus files = textOf(ix.corpus());
  CorpusText texts(files);
  writeConcordance(sort, {}, ix.tokens() > 0, texts, names, o, out);
}

}  // namespace

bool answerIndexed(const Options& o, const std::string& name, Corpus& text,
                   const std::string* refName, Corpus* ref, const kit::Sink& out) {
  std::unique_ptr<Index> ix;
  if (!openIndexed(name, ix, text)) text = openCorpus(name);
  if (!ix) {
    if (refName) *ref = openCorpus(*refName);
    return false;
  }
  // Lists the index does not hold the answer for are read from the text, which is as indexed.
  // The index holds the words as the text has them: lemmas, and the vocabulary's figures
  // without the stop words, are read from the text too; the concordance answers every query,
  // the other lists read patterns from the text.
  const bool patterned = (o.mode != Mode::Concordance && o.query && !o.query->plainWordsOnly()) ||
                         o.lemmas || (o.stop && o.mode == Mode::Vocabulary);
  const bool fromText = patterned || (o.mode == Mode::Clusters && o.words.empty()) ||
                        (o.mode == Mode::Collocates && o.span) ||
                        (o.mode == Mode::Vocabulary && o.wordList) ||
                        (o.mode != Mode::Vocabulary && o.mode != Mode::Keywords &&
                         o.mode != Mode::Density && ix->cutInWord());
  Corpus names = namesOf(ix->corpus());
  try {
    switch (o.mode) {
      case Mode::Vocabulary:
        if (fromText) break;
        vocabularyOf(*ix, o, names, out);
        return true;
      case Mode::Density:
        if (patterned) break;
        densityOf(*ix, o, names, out);
        return true;
      case Mode::Collocates:
        if (fromText) break;
        collocatesOf(*ix, o, names, out);
        return true;
      case Mode::Clusters:
        if (fromText) break;
        clustersOf(*ix, o, names, out);
        return true;
      case Mode::Concordance: {
        std::vector<uint64_t> starts;
        if (fromText || !o.query || !candidateStarts(*ix, Keys(*ix, o.fold), *o.query, o, starts))
          break;
        concordanceOf(*ix, o, starts, names, out);
        return true;
      }
      case Mode::Keywords: {
        if (patterned) break;
        std::unique_ptr<Index> rx;
        Corpus refText;
        bool list = false;
        Merged r;
        if (openIndexed(*refName, rx, refText) && rx) {
          r = wholeVocabulary(*rx, o);
          keywordsOf(*ix, o, r, false, names, namesOf(rx->corpus()), out);
          return true;
        }
        if (refText.fds.empty()) refText = openCorpus(*refName);
        r = referenceCounts(refText, o, list);
        keywordsOf(*ix, o, r, list, names, refText, out);
        return true;
      }
    }
  } catch (const IndexDamaged& d) {
    std::string line =
        "korpix: " + name + ": the index cannot be used: " + d.why + "; reading the text instead\n";
    ssize_t n = ::write(2, line.data(), line.size());
    (void)n;
  }
  text = textOf(ix->corpus());
  if (refName) {
    // A reference that is an index is read as its text too.
    std::unique_ptr<Index> rx;
    Corpus refText;
    if (openIndexed(*refName, rx, refText) && rx)
      *ref = textOf(rx->corpus());
    else
      *ref = refText.fds.empty() ? openCorpus(*refName) : std::move(refText);
  }
  return false;
}

}  // namespace korpix
