// ORDNA: a tool of the kit.
#include <cstdio>

int main() {
  std::fputs("ordna: not built yet\n", stderr);
  return 1;
}
