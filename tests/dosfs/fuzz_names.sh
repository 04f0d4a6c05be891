#!/usr/bin/env bash
# Fuzzes the DOS file layer's names (short names, wildcards, case folding) for about ten seconds
# with libFuzzer (needs clang). Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$1
src=$2
if ! command -v clang++ >/dev/null; then
  echo "fuzz_names: clang++ is not installed (scripts/install-deps installs it); skipped"
  exit 0
fi
out=$build/fuzz
mkdir -p "$out/names-corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$src/src" \
  "$src/tests/dosfs/fuzz/names_fuzz.cpp" "$src/src/dosfs/dosfs.cpp" \
  "$src/src/dosfs/shortname.cpp" -lutf8proc -o "$out/names_fuzz"
# Seeds: long names, accents, case variants, old DOS bytes.
printf 'chapter one.txt\0Chapter One.TXT' >"$out/names-corpus/case"
printf 'caf\xc3\xa9.txt\0CAF\xc3\x89.TXT' >"$out/names-corpus/accent"
printf 'caf\x82.txt\0*.TXT' >"$out/names-corpus/cp437"
printf '\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91.txt\0\xcf\x83\xce\xbf\xcf\x86?\xce\xb1.*' >"$out/names-corpus/greek"
"$out/names_fuzz" -max_total_time=10 -max_len=256 "$out/names-corpus" 2>"$out/names_fuzz.log" || {
  tail -40 "$out/names_fuzz.log"
  exit 1
}
echo "fuzz_names: $(grep -o 'Done [0-9]* runs' "$out/names_fuzz.log" || echo done)"
