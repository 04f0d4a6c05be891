// A piece of output in pages of its own, made to be handed to a pipe without copying it: the
// pipe then holds the pages themselves, so they are written only while the piece is made and
// never after it is given; starting the next piece lets them go to the pipe first.
#pragma once

#include <cstddef>
#include <string_view>

namespace kit {

class GivenPages {
 public:
  GivenPages() = default;
  GivenPages(GivenPages&& o) noexcept;
  GivenPages& operator=(GivenPages&& o) noexcept;
  GivenPages(const GivenPages&) = delete;
  GivenPages& operator=(const GivenPages&) = delete;
  ~GivenPages() { drop(); }

  // Begins a new piece of about `expected` bytes in fresh pages (large ones where the system
  // has them): the pages of the last piece are let go, and a pipe keeps those it was given.
  void start(size_t expected);
  // Adds bytes to the piece, growing its room when they do not fit.
  void append(std::string_view bytes);
  // A new piece holding a copy of piece.
  void fill(std::string_view piece) { start(piece.size()), append(piece); }

  std::string_view view() const { return {static_cast<const char*>(map_), len_}; }

 private:
  void drop();
  void* map_ = nullptr;
  size_t mapLen_ = 0;
  size_t len_ = 0;
};

}  // namespace kit
