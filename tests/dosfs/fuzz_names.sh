#!/usr/bin/env bash
# Fuzzes the DOS file layer's names (short names, wildcards, case folding) for about ten seconds
# with libFuzzer (target names_fuzz). Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/fuzz/lib.sh"
fuzz_setup "$build" names_fuzz
# Starting corpus: long names, accents, case variants, old DOS bytes.
printf 'chapter one.txt\0Chapter One.TXT' >"$FUZZ_CORPUS/case"
printf 'caf\xc3\xa9.txt\0CAF\xc3\x89.TXT' >"$FUZZ_CORPUS/accent"
printf 'caf\x82.txt\0*.TXT' >"$FUZZ_CORPUS/cp437"
printf '\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91.txt\0\xcf\x83\xce\xbf\xcf\x86?\xce\xb1.*' >"$FUZZ_CORPUS/greek"
fuzz_run -max_len=256
