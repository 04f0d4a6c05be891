// BRANCHX: the sub-directory tree of a drive, `BRANCHX d:`.
#include "kit/branchx/branchx.h"

int main(int argc, char** argv) {
  return branchx::main(argc, argv);
}
