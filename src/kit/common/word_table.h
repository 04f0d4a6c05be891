// A hash table of words for counting: open addressing over entry numbers, the words' bytes
// kept together in one arena, so memory follows the distinct words and not the text.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

uint64_t hashWord(std::string_view w);

class WordTable {
 public:
  WordTable();
  // The entry number of a word, adding the word when it is new.
  uint32_t add(std::string_view w) { return add(w, hashWord(w)); }
  uint32_t add(std::string_view w, uint64_t h);
  // The entry number of a word, or kNone.
  uint32_t find(std::string_view w) const;
  static constexpr uint32_t kNone = UINT32_MAX;
  std::string_view word(uint32_t i) const {
    return {arena_.data() + entries_[i].offset, entries_[i].length};
  }
  uint32_t size() const { return static_cast<uint32_t>(entries_.size()); }
  // Forgets every word, keeping the room made for them.
  void clear();
  // Entry numbers in the byte order of their words.
  std::vector<uint32_t> sorted() const;

 private:
  struct Entry {
    uint64_t offset;
    uint32_t length;
    uint32_t tag;  // high half of the hash, to skip most comparisons
  };
  void grow();
  std::vector<uint64_t> slots_;  // tag << 32 | (entry + 1); 0 is empty
  std::vector<Entry> entries_;
  std::string arena_;
  uint64_t mask_;
};

}  // namespace kit
