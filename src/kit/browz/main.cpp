// BROWZ: a tool of the kit.
#include <cstdio>

int main() {
  std::fputs("browz: not built yet\n", stderr);
  return 1;
}
