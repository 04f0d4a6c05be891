#!/usr/bin/env bash
# Fuzzes the child terminal's screen (the output guard and the emulator behind it) and the key
# decoder for about ten seconds with libFuzzer (target child_screen_fuzz).
# Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/fuzz/lib.sh"
fuzz_setup "$build" child_screen_fuzz
# Starting corpus: what children write, and the sequences that crashed the emulator.
c=$FUZZ_CORPUS
printf '\x10%s\r\n' 'In the beginning God created the heaven and the earth.' >"$c/text"
printf '\x07\033[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1m17\r\n' >"$c/params17"
printf '\x05\033[4h\302\205X\r\n' >"$c/insert-c1"
printf '\x20\033[?1049h\033[2J\033[1;1H\033[0;38;5;14;48;5;1mBROWZ\033[?25l\033[?1049l' >"$c/pager"
printf '\x30\033]0;title\007\033P1$r\033\\\033[6n\033[c' >"$c/strings"
printf '\x20\033P$qZ\033\\\033P\021\177$qa\007' >"$c/status-request"
fuzz_run -max_len=4096
