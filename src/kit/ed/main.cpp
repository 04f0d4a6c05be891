// ED: a tool of the kit.
#include <cstdio>

int main() {
  std::fputs("ed: not built yet\n", stderr);
  return 1;
}
