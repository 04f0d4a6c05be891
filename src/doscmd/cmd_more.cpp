// MORE: DOS's pager filter. Copies its input (standard input or the files named) to standard
// output, and on a terminal stops after each screenful at "-- More --" until a key is pressed.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "doscmd/batch.h"
#include "doscmd/messages.h"
#include "doscmd/text.h"

namespace doscmd {
namespace {

// Counts the screen rows written and asks for a key when a page is full.
class Pager {
 public:
  Pager(Io& io, bool pause) : io_(io), pause_(pause) {
    winsize ws{};
    if (pause && ::ioctl(io.out->fd(), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 1 && ws.ws_col > 0) {
      rows_ = ws.ws_row;
      cols_ = ws.ws_col;
    }
    if (pause) keys_ = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
  }
  ~Pager() {
    if (keys_ >= 0) ::close(keys_);
  }
  // Writes text; false when the user ended the listing (Ctrl-C).
  bool write(std::string_view text) {
    if (!pause_) {
      io_.out->write(text);
      return !io_.out->failed();
    }
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '\n') {
        col_ = 0;
        ++row_;
      } else if (c == '\t') {
        col_ = (col_ / 8 + 1) * 8;
      } else if ((c & 0xC0) != 0x80 && c != '\r') {
        if (col_ >= cols_) {
          col_ = 0;
          ++row_;
        }
        ++col_;
      }
      if (row_ >= rows_ - 1) {
        io_.out->write(text.substr(from, i + 1 - from));
        from = i + 1;
        if (!ask()) return false;
      }
    }
    io_.out->write(text.substr(from));
    return !io_.out->failed();
  }

 private:
  bool ask() {
    io_.out->write(msg::kMore);
    io_.out->flush();
    int k = readKey(keys_ >= 0 ? keys_ : io_.in);
    bool stop = k < 0 || k == 3 || interrupted;
    io_.out->write(stop ? "^C\n" : "\n");
    row_ = 0;
    col_ = 0;
    return !stop;
  }

  Io& io_;
  bool pause_;
  int keys_ = -1;
  int rows_ = 25, cols_ = 80, row_ = 0, col_ = 0;
};

// Pages one descriptor; false when the listing was ended.
bool pageFrom(int fd, Pager& pager) {
  std::string pending, text;
  bool going = true;
  readBlocks(fd, [&](std::string_view block) {
    pending.append(block);
    text.clear();
    pending.erase(0, appendDosText(text, pending, false));
    going = pager.write(text);
    return going;
  });
  if (!going) return false;
  text.clear();
  appendDosText(text, pending, true);
  return pager.write(text);
}

int cmdMore(ShellState& sh, const Stage&, const Args& a, Io& io) {
  std::vector<int> fds;
  for (const std::string& name : a.names) {
    std::string why;
    int fd = openInput(sh, name, io.in, why);
    if (fd < 0) {
      for (int f : fds) ::close(f);
      return io.usage(why);
    }
    fds.push_back(fd);
  }
  io.out->materialize();
  io.out->flush();
  Pager pager(io, ::isatty(io.out->fd()) == 1);
  bool going = true;
  if (fds.empty()) going = pageFrom(io.in, pager);
  for (int fd : fds) {
    if (going) going = pageFrom(fd, pager);
    ::close(fd);
  }
  return 0;
}

}  // namespace

extern const InternalCommand kMore = {
    .name = "MORE",
    .run = cmdMore,
    .switches = "",
    .help =
        "Displays output one screen at a time.\n\n"
        "MORE [drive:][path]filename\n"
        "MORE < [drive:][path]filename\n"
        "command-name | MORE [drive:][path][filename]\n",
    .setsErrorLevel = true,
};

}  // namespace doscmd
