// libFuzzer target: arbitrary child output through the guard into the emulated screen and back
// into our cells, in pieces of varying size, with keys sent in between.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/child_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  platform::Screen start;
  std::string replies;
  platform::ChildScreen cs(start, 7, 0, false,
                           [&](const char* b, size_t n) { replies.append(b, n); });
  // The first byte sets the piece size, so that sequences are split at every place.
  size_t piece = 1 + data[0] % 64;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  size_t left = size - 1;
  platform::Screen out;
  while (left > 0) {
    size_t n = left < piece ? left : piece;
    cs.feed(bytes, n);
    bytes += n;
    left -= n;
    cs.takeChanged();
    cs.copyTo(out);
  }
  cs.sendKey("\r");
  cs.copyTo(out);
  return 0;
}
