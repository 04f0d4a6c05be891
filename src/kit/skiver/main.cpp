// SKIVER: the file splitter of the kit.
#include "kit/skiver/skiver.h"

int main(int argc, char** argv) {
  return kit::run(skiver::kInfo, argc, argv, skiver::runSkiver);
}
