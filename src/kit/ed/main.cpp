// ED: the default editor of the kit, `ED FILE`.
#include "kit/ed/editor.h"

int main(int argc, char** argv) {
  return ed::main(argc, argv);
}
