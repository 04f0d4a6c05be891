// Inline word splitting for text.h.
#pragma once

namespace kit {

template <class F>
void forEachWord(std::string_view line, F&& f) {
  (void)line;
  (void)f;
}

}  // namespace kit
