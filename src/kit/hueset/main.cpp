// HUESET: display set-up, run by QUARLEX at start-up.
#include "kit/hueset/hueset.h"

int main(int argc, char** argv) {
  return hueset::main(argc, argv);
}
