// KARTO's counting: a byte table per worker for ASCII, read eight bytes at a time while no byte
// has its high bit set, and decoding only for the other characters.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "kit/common/text.h"
#include "kit/karto/karto.h"

namespace karto {
namespace {

constexpr char32_t kDirect = 0x3000;  // below this every code point has its own counter

struct Counter {
  uint64_t ascii[4][128] = {};
  std::vector<uint64_t> low = std::vector<uint64_t>(kDirect, 0);
  std::unordered_map<char32_t, uint64_t> high;
  uint64_t bytes = 0;

  void add(char32_t cp) {
    if (cp < kDirect)
      ++low[cp];
    else
      ++high[cp];
  }

  void count(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    bytes += text.size();
    while (p < end) {
      if (end - p >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        if ((v & 0x8080808080808080ull) == 0) {
          ++ascii[0][p[0]], ++ascii[1][p[1]], ++ascii[2][p[2]], ++ascii[3][p[3]];
          ++ascii[0][p[4]], ++ascii[1][p[5]], ++ascii[2][p[6]], ++ascii[3][p[7]];
          p += 8;
          continue;
        }
      }
      if (*p < 0x80) {
        ++ascii[0][*p++];
        continue;
      }
      const char* q = reinterpret_cast<const char*>(p);
      add(kit::decodeChar(q, reinterpret_cast<const char*>(end)));
      p = reinterpret_cast<const unsigned char*>(q);
    }
  }
};

}  // namespace

Tally countChars(kit::ChunkSource& text, unsigned workers) {
  std::vector<Counter> per(std::max(1u, workers));
  kit::forEachChunk(text, workers,
                    [&per](const kit::Chunk& ch, unsigned w) { per[w].count(ch.text); });
  Counter& all = per[0];
  for (size_t w = 1; w < per.size(); ++w) {
    for (int t = 0; t < 4; ++t)
      for (int b = 0; b < 128; ++b) all.ascii[t][b] += per[w].ascii[t][b];
    for (char32_t c = 0; c < kDirect; ++c) all.low[c] += per[w].low[c];
    for (auto [cp, n] : per[w].high) all.high[cp] += n;
    all.bytes += per[w].bytes;
  }
  for (int b = 0; b < 128; ++b)
    all.low[b] += all.ascii[0][b] + all.ascii[1][b] + all.ascii[2][b] + all.ascii[3][b];
  Tally t;
  t.bytes = all.bytes;
  for (char32_t c = 0; c < kDirect; ++c)
    if (all.low[c]) t.chars.push_back({c, all.low[c]});
  for (auto [cp, n] : all.high) t.chars.push_back({cp, n});
  std::sort(t.chars.begin() + 0, t.chars.end(),
            [](const CharCount& a, const CharCount& b) { return a.cp < b.cp; });
  for (const auto& c : t.chars) t.total += c.count;
  return t;
}

}  // namespace karto
