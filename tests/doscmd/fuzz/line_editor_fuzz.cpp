// libFuzzer target: any bytes typed at the prompt, escape sequences and function keys included,
// must give lines without a crash, each within DOS's 127 characters (UTF-8 counted as one).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "doscmd/line_editor.h"

// Characters as the editor counts them: a UTF-8 lead byte with its continuation bytes, or any
// other byte alone.
static size_t characters(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    size_t more = c >= 0xF8 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    while (more-- > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return n;
}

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
    if (characters(*line) > doscmd::LineEditor::kMaxChars) std::abort();
  }
  ::close(out);
  ::close(fds[0]);
  return 0;
}
