// GRAYSET: a tool of the kit.
#include <cstdio>

int main() {
  std::fputs("grayset: not built yet\n", stderr);
  return 1;
}
