// KORPIX: concordances, collocates, clusters, keywords, density and vocabulary of a text.
#include <malloc.h>

#include <string>
#include <vector>

#include "kit/korpix/korpix.h"

int main(int argc, char** argv) {
  // The word tables grow by doubling and are let go as they are merged: blocks of a megabyte
  // and more are mapped on their own, so that what is let go goes back to the system at once.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  std::vector<std::string> raw(argv + 1, argv + argc);
  return kit::run(korpix::kInfo, argc, argv,
                  [&](const kit::Args& args) { return korpix::main(args, raw); });
}
