// QXAID: the help of the kit, run by F1.
#include "kit/qxaid/qxaid.h"

int main(int argc, char** argv) {
  return qxaid::main(argc, argv);
}
