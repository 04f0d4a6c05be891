// NUMBRA: counts the characters, words, sentences and lines of a text.
#include "kit/numbra/numbra.h"

int main(int argc, char** argv) {
  return kit::run(numbra::kInfo, argc, argv, numbra::main);
}
