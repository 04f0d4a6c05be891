// FILTRA: the table-driven filter of the kit.
#include "kit/filtra/filtra.h"

int main(int argc, char** argv) {
  return kit::run(filtra::kInfo, argc, argv, filtra::runFiltra);
}
