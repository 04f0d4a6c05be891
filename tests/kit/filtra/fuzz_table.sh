#!/usr/bin/env bash
# Fuzzes FILTRA's table reader and search list reader, with what they read applied to a text,
# for about ten seconds with libFuzzer (needs clang). Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
if ! command -v clang++ >/dev/null; then
  echo "fuzz_table: clang++ is not installed (scripts/install-deps installs it); skipped"
  exit 0
fi
out=$build/fuzz
mkdir -p "$out/table-corpus"
f=$src/src/kit/filtra
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$src/src" \
  -DQX_VERSION='"fuzz"' "$src/tests/kit/filtra/fuzz/table_fuzz.cpp" \
  "$f/table.cpp" "$f/convert.cpp" "$f/lines.cpp" "$f/searchlist.cpp" "$f/kwic.cpp" \
  "$f/matcher.cpp" "$f/filtra.cpp" "$f/casing.cpp" "$f/casing_data.cpp" "$src"/src/kit/common/*.cpp "$src"/src/dosfs/*.cpp \
  $(pkg-config --cflags --libs libutf8proc) -lpthread -o "$out/table_fuzz"
# Seeds: the shipped tables and a search list.
cp "$src"/data/*.TBL "$out/table-corpus/"
printf '%s\n' '<God>' 'the Lord' '\;x' >"$out/table-corpus/list"
"$out/table_fuzz" -max_total_time=10 -max_len=2048 "$out/table-corpus" 2>"$out/table_fuzz.log" || {
  tail -40 "$out/table_fuzz.log"
  exit 1
}
echo "fuzz_table: $(grep -o 'Done [0-9]* runs' "$out/table_fuzz.log" || echo done)"
