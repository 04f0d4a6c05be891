// RANKIX: the word index and the word frequency list of a text.
#include "kit/rankix/rankix.h"

int main(int argc, char** argv) {
  return kit::run(rankix::kInfo, argc, argv, rankix::main);
}
