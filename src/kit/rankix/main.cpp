// RANKIX: a tool of the kit.
#include <cstdio>

int main() {
  std::fputs("rankix: not built yet\n", stderr);
  return 1;
}
