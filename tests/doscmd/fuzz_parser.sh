#!/usr/bin/env bash
# Fuzzes the command line parser for about ten seconds with libFuzzer (needs clang).
# Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$1
src=$2
if ! command -v clang++ >/dev/null; then
  echo "fuzz_parser: clang++ is not installed (scripts/install-deps installs it); skipped"
  exit 0
fi
out=$build/fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$src/src" \
  "$src/tests/doscmd/fuzz/parser_fuzz.cpp" "$src/src/doscmd/parser.cpp" \
  "$src/src/dosfs/dosfs.cpp" "$src/src/dosfs/shortname.cpp" -lutf8proc -o "$out/parser_fuzz"
# Seeds: command lines the menus build.
printf '%s' 'FILTRA/A/E/W/K/L1/O KWIC.TBL| SORT < A.TXT >> OUT.TXT' >"$out/corpus/concordance"
printf '%s' 'find /n "the" a.txt > R.TXT' >"$out/corpus/find"
printf '%s' 'DIR a:\ /P/W' >"$out/corpus/dir"
printf '%s' 'COPY A+B TEMP' >"$out/corpus/copy"
"$out/parser_fuzz" -max_total_time=10 -max_len=512 "$out/corpus" 2>"$out/parser_fuzz.log" || {
  tail -40 "$out/parser_fuzz.log"
  exit 1
}
echo "fuzz_parser: $(grep -o 'Done [0-9]* runs' "$out/parser_fuzz.log" || echo done)"
