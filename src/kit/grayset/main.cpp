// GRAYSET: display set-up, run by QUARLEX at start-up.
#include "kit/grayset/grayset.h"

int main(int argc, char** argv) {
  return grayset::main(argc, argv);
}
