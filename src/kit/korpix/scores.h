// The published association and keyness scores, on plain counts, so that each can be checked
// against an independent computation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace korpix {

// A collocate's scores from its frequency in the window o, the node's frequency fn, the
// collocate's frequency fc and the words of the text n. Expected e = fn * fc / n.
struct CollocationScores {
  double mi, t, ll, logDice;
};
// mi = log2(o / e) (Church and Hanks 1990); t = (o - e) / sqrt(o) (Church et al. 1991); ll = the
// log-likelihood G2 of the 2x2 table o, fn - o, fc - o, n - fn - fc + o (Dunning 1993; a cell a
// wide window makes negative counts as empty); logDice = 14 + log2(2 o / (fn + fc)) (Rychlý
// 2008).
CollocationScores collocationScores(uint64_t o, uint64_t fn, uint64_t fc, uint64_t n);
// The same scores span-adjusted (Evert 2008): the table's row is the r1 tokens of the node's
// spans (k * fn for spans of k tokens that neither overlap nor meet a file's edge), so e = r1 *
// fc / n and the table o, r1 - o, fc - o, n - r1 - fc + o has no negative cell. logDice has no
// expected frequency and stays as Rychlý defined it, on fn and fc.
CollocationScores spanScores(uint64_t o, uint64_t r1, uint64_t fn, uint64_t fc, uint64_t n);

// A word's keyness from its frequency a in the text of c words and b in the reference of d.
struct Keyness {
  double ll;        // Rayson and Garside's log-likelihood, 2 * sum(O ln(O / E))
  double p;         // its significance: the chi-square (1 degree of freedom) tail
  double diff;      // %DIFF (Gabrielatos and Marchi): (a/c - b/d) / (b/d) * 100, inf when b = 0
  double logRatio;  // Hardie's Log Ratio: log2((a/c) / (b/d)), a zero count taken as 0.5
  bool positive;    // more frequent in the text than in the reference
};
Keyness keyness(uint64_t a, uint64_t b, uint64_t c, uint64_t d);

// Juilland's D of a word's counts in n parts of the given sizes: 1 - (sd / mean) / sqrt(n - 1)
// over the parts' relative frequencies (count / size; the counts themselves when the parts are
// equal), sd the population standard deviation.
double juillandD(const uint64_t* counts, const uint64_t* sizes, size_t n);
// Gries's deviation of proportions: half the sum over the parts of |count / total - size /
// words|, 0 for a word spread as the parts' sizes, towards 1 for one in a small part only. From
// the parts the word occurs in (part, count; each part once), its total and every part's size.
double griesDP(const std::vector<std::pair<uint32_t, uint64_t>>& where, uint64_t total,
               const std::vector<uint64_t>& sizes, uint64_t words);

}  // namespace korpix
