// KARTO: a tool of the kit.
#include <cstdio>

int main() {
  std::fputs("karto: not built yet\n", stderr);
  return 1;
}
