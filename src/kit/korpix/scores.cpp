// The scores of scores.h, written straight from their definitions.
#include "kit/korpix/scores.h"

#include <algorithm>
#include <cmath>

namespace korpix {
namespace {

double term(double o, double e) {
  return o > 0 && e > 0 ? o * std::log(o / e) : 0.0;
}

// MI, t and G2 of the table whose first row holds r1 tokens, o of them the collocate's, and
// whose first column is the collocate's fc of the text's n; logDice on fn and fc.
CollocationScores tableScores(uint64_t o, uint64_t r1, uint64_t fn, uint64_t fc, uint64_t n) {
  const double O = static_cast<double>(o), R1 = static_cast<double>(r1),
               C1 = static_cast<double>(fc), N = static_cast<double>(n);
  const double E = R1 * C1 / N;
  CollocationScores s{};
  s.mi = std::log2(O / E);
  s.t = (O - E) / std::sqrt(O);
  const double o12 = R1 - O, o21 = C1 - O, o22 = N - R1 - C1 + O;
  const double R2 = N - R1, C2 = N - C1;
  s.ll =
      2 * (term(O, E) + term(o12, R1 * C2 / N) + term(o21, R2 * C1 / N) + term(o22, R2 * C2 / N));
  s.logDice = 14 + std::log2(2 * O / (static_cast<double>(fn) + C1));
  return s;
}

}  // namespace

CollocationScores collocationScores(uint64_t o, uint64_t fn, uint64_t fc, uint64_t n) {
  return tableScores(o, fn, fn, fc, n);
}

CollocationScores spanScores(uint64_t o, uint64_t r1, uint64_t fn, uint64_t fc, uint64_t n) {
  return tableScores(o, r1, fn, fc, n);
}

Keyness keyness(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  const double A = static_cast<double>(a), B = static_cast<double>(b), C = static_cast<double>(c),
               D = static_cast<double>(d);
  const double E1 = C * (A + B) / (C + D), E2 = D * (A + B) / (C + D);
  Keyness k{};
  k.ll = 2 * (term(A, E1) + term(B, E2));
  k.p = std::erfc(std::sqrt(k.ll / 2));
  const double na = A / C, nb = B / D;
  k.diff = b == 0 ? INFINITY : (na - nb) / nb * 100;
  k.logRatio = std::log2(((a ? A : 0.5) / C) / ((b ? B : 0.5) / D));
  k.positive = na > nb;
  return k;
}

double juillandD(const uint64_t* counts, const uint64_t* sizes, size_t n) {
  if (n < 2) return 0;
  std::vector<double> v(n);
  double sum = 0;
  for (size_t i = 0; i < n; ++i)
    sum += v[i] = static_cast<double>(counts[i]) / static_cast<double>(sizes[i]);
  const double mean = sum / static_cast<double>(n);
  if (mean == 0) return 0;
  double var = 0;
  for (double x : v) var += (x - mean) * (x - mean);
  const double sd = std::sqrt(var / static_cast<double>(n));
  // D lies in [0, 1]; a word in one part alone comes out a rounding below 0.
  return std::max(0.0, 1 - (sd / mean) / std::sqrt(static_cast<double>(n) - 1.0));
}

double griesDP(const std::vector<std::pair<uint32_t, uint64_t>>& where, uint64_t total,
               const std::vector<uint64_t>& sizes, uint64_t words) {
  // The parts without the word add their shares of the text: 1 less the shares of those with it.
  double sum = 1;
  for (auto [part, count] : where) {
    const double share = static_cast<double>(sizes[part]) / static_cast<double>(words);
    sum += std::fabs(static_cast<double>(count) / static_cast<double>(total) - share) - share;
  }
  return std::max(0.0, sum / 2);  // a word spread as the parts are: 0, not a rounding below
}

}  // namespace korpix
