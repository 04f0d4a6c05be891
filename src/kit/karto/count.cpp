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
  uint64_t ascii[128] = {};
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
    bytes += text.size();
    // Sub-blocks of 16 MiB keep the 32-bit counters below overflow.
    for (size_t at = 0; at < text.size(); at += kBlock)
      countBlock(text.substr(at, std::min(kBlock, text.size() - at)));
  }

 private:
  static constexpr size_t kBlock = 16 << 20;

  // Sixteen tables, one per byte of two 64-bit words, so that repeated bytes seldom wait on one
  // counter; the high bits of both words are tested at once.
  void countBlock(std::string_view text) {
    uint32_t t[16][128] = {};
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
      if (end - p >= 16) {
        uint64_t v, w;
        std::memcpy(&v, p, 8);
        std::memcpy(&w, p + 8, 8);
        if (((v | w) & 0x8080808080808080ull) == 0) {
          for (int k = 0; k < 8; ++k) ++t[k][(v >> (8 * k)) & 0x7F];
          for (int k = 0; k < 8; ++k) ++t[8 + k][(w >> (8 * k)) & 0x7F];
          p += 16;
          continue;
        }
      }
      if (*p < 0x80) {
        ++t[0][*p++];
        continue;
      }
      const char* q = reinterpret_cast<const char*>(p);
      add(kit::decodeChar(q, reinterpret_cast<const char*>(end)));
      p = reinterpret_cast<const unsigned char*>(q);
    }
    for (int b = 0; b < 128; ++b)
      for (int k = 0; k < 16; ++k) ascii[b] += t[k][b];
  }
};

}  // namespace

Tally countChars(kit::ChunkSource& text, unsigned workers) {
  std::vector<Counter> per(std::max(1u, workers));
  kit::forEachChunk(text, workers,
                    [&per](const kit::Chunk& ch, unsigned w) { per[w].count(ch.text); });
  Counter& all = per[0];
  for (size_t w = 1; w < per.size(); ++w) {
    for (int b = 0; b < 128; ++b) all.ascii[b] += per[w].ascii[b];
    for (char32_t c = 0; c < kDirect; ++c) all.low[c] += per[w].low[c];
    for (auto [cp, n] : per[w].high) all.high[cp] += n;
    all.bytes += per[w].bytes;
  }
  for (int b = 0; b < 128; ++b) all.low[b] += all.ascii[b];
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
