// doscmd: the DOS-compatible command processor.
#include <cstdio>

int main() {
  std::fputs("doscmd: not built yet\n", stderr);
  return 1;
}
