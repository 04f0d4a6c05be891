#!/usr/bin/env bash
# Fuzzes the child terminal's screen (the output guard and the emulator behind it) for about
# ten seconds with libFuzzer (needs clang). Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
if ! command -v clang++ >/dev/null; then
  echo "fuzz_child_screen: clang++ is not installed (scripts/install-deps installs it); skipped"
  exit 0
fi
out=$build/fuzz
mkdir -p "$out/child-screen-corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$src/src" \
  "$src/tests/platform/fuzz/child_screen_fuzz.cpp" "$src/src/platform/child_screen.cpp" \
  "$src/src/platform/output_guard.cpp" "$src/src/platform/key_decoder.cpp" \
  $(pkg-config --cflags --libs vterm libutf8proc) -o "$out/child_screen_fuzz"
# The starting corpus: what children write, and the sequences that crashed the emulator.
c=$out/child-screen-corpus
printf '\x10%s\r\n' 'In the beginning God created the heaven and the earth.' >"$c/text"
printf '\x07\033[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1m17\r\n' >"$c/params17"
printf '\x05\033[4h\302\205X\r\n' >"$c/insert-c1"
printf '\x20\033[?1049h\033[2J\033[1;1H\033[0;38;5;14;48;5;1mBROWZ\033[?25l\033[?1049l' >"$c/pager"
printf '\x30\033]0;title\007\033P1$r\033\\\033[6n\033[c' >"$c/strings"
"$out/child_screen_fuzz" -max_total_time=10 -max_len=4096 "$c" 2>"$out/child_screen_fuzz.log" || {
  tail -40 "$out/child_screen_fuzz.log"
  exit 1
}
echo "fuzz_child_screen: $(grep -o 'Done [0-9]* runs' "$out/child_screen_fuzz.log" || echo done)"
