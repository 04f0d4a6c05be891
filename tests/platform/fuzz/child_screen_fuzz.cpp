// libFuzzer target: arbitrary child output through the guard into the emulated screen and back
// into our cells, in pieces of varying size; the same bytes as keyboard input through the key
// decoder, whose keys are then sent to the child screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_screen.h"
#include "platform/key_decoder.h"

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

  // Keyboard bytes: in pieces nothing is used twice or lost, and at the end all is used.
  platform::KeyDecoder decoder;
  std::vector<std::string> keys;
  std::string pending;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  for (size_t i = 0; i < input.size(); i += piece) {
    pending.append(input.substr(i, piece));
    size_t used = decoder.decode(pending, false, keys);
    if (used > pending.size()) std::abort();
    pending.erase(0, used);
  }
  while (!pending.empty()) {
    size_t used = decoder.decode(pending, true, keys);
    if (used == 0 || used > pending.size()) std::abort();
    pending.erase(0, used);
  }
  for (const std::string& key : keys) {
    if (key.empty()) std::abort();
    cs.sendKey(key);
  }
  return 0;
}
