// BROWZ: the bi-directional pager of the kit: `browz FILE`.
#include "kit/browz/browz.h"

int main(int argc, char** argv) {
  return browz::main(argc, argv);
}
