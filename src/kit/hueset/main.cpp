// HUESET: a tool of the kit.
#include <cstdio>

int main() {
  std::fputs("hueset: not built yet\n", stderr);
  return 1;
}
