// NUMBRA: a tool of the kit.
#include <cstdio>

int main() {
  std::fputs("numbra: not built yet\n", stderr);
  return 1;
}
