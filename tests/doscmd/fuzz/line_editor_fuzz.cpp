// libFuzzer target: any bytes typed at the prompt, escape sequences and function keys included,
// must give lines without a crash, each within DOS's 127 characters (UTF-8 counted as one).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "doscmd/line_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  int fds[2];
  if (::pipe(fds) != 0) return 0;
  if (size > 0 && ::write(fds[1], data, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fds[1]);
  int out = ::open("/dev/null", O_WRONLY);
  doscmd::LineEditor editor;
  for (int lines = 0; lines < 64; ++lines) {
    auto line = editor.read(fds[0], out, "A:\\>");
    if (!line) break;
    size_t chars = 0;
    for (unsigned char c : *line) chars += (c & 0xC0) != 0x80;
    if (chars > doscmd::LineEditor::kMaxChars) std::abort();
  }
  ::close(out);
  ::close(fds[0]);
  return 0;
}
