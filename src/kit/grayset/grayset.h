// GRAYSET: display set-up for a monochrome monitor, run once at start-up. A terminal needs none, so
// it returns at once and prints nothing; --help and --version still answer.
#pragma once

namespace grayset {
int main(int argc, char** argv);
}
