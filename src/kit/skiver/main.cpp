// SKIVER: a tool of the kit.
#include <cstdio>

int main() {
  std::fputs("skiver: not built yet\n", stderr);
  return 1;
}
