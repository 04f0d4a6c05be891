// KARTO: the character frequency table and graph of a text.
#include "kit/karto/karto.h"

int main(int argc, char** argv) {
  return kit::run(karto::kInfo, argc, argv, karto::main);
}
