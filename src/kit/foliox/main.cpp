// FOLIOX: a tool of the kit.
#include <cstdio>

int main() {
  std::fputs("foliox: not built yet\n", stderr);
  return 1;
}
