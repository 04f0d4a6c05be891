// FOLIOX: the print formatter of the kit.
#include "kit/foliox/foliox.h"

int main(int argc, char** argv) {
  return kit::run(foliox::kInfo, argc, argv, foliox::runFoliox);
}
