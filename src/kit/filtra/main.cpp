// FILTRA: a tool of the kit.
#include <cstdio>

int main() {
  std::fputs("filtra: not built yet\n", stderr);
  return 1;
}
