// A piece of output in pages of its own, made to be handed to a pipe without copying it: the
// pipe then holds the pages themselves, so they are filled once, when made, and never written
// again; unmapping them leaves them to the pipe until its reader is done.
#pragma once

#include <cstddef>
#include <string_view>

namespace kit {

class GivenPages {
 public:
  GivenPages() = default;
  // Fresh pages (large ones where the system has them) holding a copy of piece. The pages
  // filled before are let go first: a pipe keeps them, this process gets new ones.
  void fill(std::string_view piece);
  GivenPages(GivenPages&& o) noexcept;
  GivenPages& operator=(GivenPages&& o) noexcept;
  GivenPages(const GivenPages&) = delete;
  GivenPages& operator=(const GivenPages&) = delete;
  ~GivenPages() { drop(); }

  std::string_view view() const { return {static_cast<const char*>(map_), len_}; }

 private:
  void drop();
  void* map_ = nullptr;
  size_t mapLen_ = 0;
  size_t len_ = 0;
};

}  // namespace kit
