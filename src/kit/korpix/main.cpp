// KORPIX: concordances, collocates, clusters, keywords, density and vocabulary of a text.
#include "kit/korpix/korpix.h"

int main(int argc, char** argv) {
  return kit::run(korpix::kInfo, argc, argv, korpix::main);
}
