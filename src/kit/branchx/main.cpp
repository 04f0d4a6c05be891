// BRANCHX: a tool of the kit.
#include <cstdio>

int main() {
  std::fputs("branchx: not built yet\n", stderr);
  return 1;
}
