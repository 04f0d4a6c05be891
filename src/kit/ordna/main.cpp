// ORDNA: sorts the lines of standard input by their bytes.
#include "kit/ordna/ordna.h"

int main(int argc, char** argv) {
  return kit::run(ordna::kInfo, argc, argv, ordna::main);
}
