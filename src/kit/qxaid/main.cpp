// QXAID: a tool of the kit.
#include <cstdio>

int main() {
  std::fputs("qxaid: not built yet\n", stderr);
  return 1;
}
