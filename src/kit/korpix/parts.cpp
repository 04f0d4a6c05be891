// The parts a text's words are counted in for dispersion (and the plot's columns), laid out so
// that no part holds words of two files.
#include <algorithm>
#include <numeric>

#include "kit/korpix/corpus.h"
#include "kit/korpix/lists.h"

namespace korpix {

PartLayout::PartLayout(const std::vector<uint64_t>& fileWords, size_t parts, Overflow overflow)
    : words_(fileWords),
      start_(fileWords.size()),
      base_(fileWords.size()),
      count_(fileWords.size()) {
  uint64_t n = 0;
  size_t withWords = 0;
  for (size_t f = 0; f < words_.size(); ++f)
    start_[f] = n, n += words_[f], withWords += words_[f] > 0;
  if (parts == 0 || (withWords > parts && overflow == Overflow::PartPerFile)) {
    for (size_t f = 0; f < words_.size(); ++f) count_[f] = words_[f] > 0;
  } else if (withWords > parts) {  // several whole files to a part, by where each starts
    for (size_t f = 0; f < words_.size(); ++f) base_[f] = start_[f] * parts / n;
    parts_ = parts;
    for (size_t f = 0; f < words_.size(); ++f) sizes_.resize(parts_), sizes_[base_[f]] += words_[f];
    return;
  } else {
    // Largest remainder: each file its share of the parts, at least one, at most its words.
    std::vector<double> quota(words_.size());
    size_t given = 0;
    for (size_t f = 0; f < words_.size(); ++f) {
      if (words_[f] == 0) continue;
      quota[f] =
          static_cast<double>(words_[f]) * static_cast<double>(parts) / static_cast<double>(n);
      count_[f] = std::clamp<uint64_t>(static_cast<uint64_t>(quota[f]), 1, words_[f]);
      given += count_[f];
    }
    std::vector<size_t> order(words_.size());
    std::iota(order.begin(), order.end(), 0);
    // Most under its quota first; equal ones in file order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return quota[a] - static_cast<double>(count_[a]) > quota[b] - static_cast<double>(count_[b]);
    });
    for (size_t i = 0; given < parts && i < order.size(); ++i)
      if (size_t f = order[i]; words_[f] > count_[f]) ++count_[f], ++given;
    for (size_t i = order.size(); given > parts && i-- > 0;)
      if (size_t f = order[i]; count_[f] > 1) --count_[f], --given;
  }
  for (size_t f = 0; f < words_.size(); ++f) {
    base_[f] = parts_;
    for (uint64_t j = 0; j < count_[f]; ++j)  // the words q with q * count / words == j
      sizes_.push_back(ceilDiv((j + 1) * words_[f], count_[f]) - ceilDiv(j * words_[f], count_[f]));
    parts_ += count_[f];
  }
}

uint64_t PartLayout::ceilDiv(uint64_t a, uint64_t b) {
  return (a + b - 1) / b;
}

size_t PartLayout::of(uint64_t at) const {
  // The last file starting at or before the word: past any empty files that start there too.
  auto f =
      static_cast<size_t>(std::upper_bound(start_.begin(), start_.end(), at) - start_.begin() - 1);
  if (count_[f] == 0) return base_[f];
  return base_[f] + (at - start_[f]) * count_[f] / words_[f];
}

void partsFit(uint64_t words, const Corpus& text, const Options& o) {
  if (words == 0) throw kit::Failure(text.shownName, "the text has no words");
  if (static_cast<uint64_t>(o.parts) > words)
    throw kit::Failure(text.shownName, "the text has " + grouped(words) +
                                           " words, fewer than the " + std::to_string(o.parts) +
                                           " parts of /G");
}

}  // namespace korpix
