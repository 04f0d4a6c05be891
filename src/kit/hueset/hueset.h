// HUESET: display set-up for a colour monitor, run once at start-up. A terminal needs none, so
// it returns at once and prints nothing; --help and --version still answer.
#pragma once

namespace hueset {
int main(int argc, char** argv);
}
