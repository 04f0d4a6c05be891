#!/usr/bin/env bash
# Fuzzes the prompt's line editor for about ten seconds with libFuzzer (needs clang).
# Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$1
src=$2
if ! command -v clang++ >/dev/null; then
  echo "fuzz_line_editor: clang++ is not installed (scripts/install-deps installs it); skipped"
  exit 0
fi
out=$build/fuzz
mkdir -p "$out/editor-corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I"$src/src" \
  "$src/tests/doscmd/fuzz/line_editor_fuzz.cpp" "$src/src/doscmd/line_editor.cpp" \
  "$src/src/doscmd/io.cpp" -o "$out/line_editor_fuzz"
# Seeds: typing, the template keys and the history in the forms terminals send.
printf 'ECHO one\r\x1bOR\x1b[D\x7f\r' >"$out/editor-corpus/template"
printf 'DIR\r\x1b[A\x1bOA\x1b[B\x1b[18~\r' >"$out/editor-corpus/history"
printf 'abc\r\x1bOQb\x1bOSc\x1b[[E\x1b[2~x\x1b[3~\x1b\r' >"$out/editor-corpus/keys"
"$out/line_editor_fuzz" -max_total_time=10 -max_len=512 -timeout=5 "$out/editor-corpus" \
  2>"$out/line_editor_fuzz.log" || {
  tail -40 "$out/line_editor_fuzz.log"
  exit 1
}
echo "fuzz_line_editor: $(grep -o 'Done [0-9]* runs' "$out/line_editor_fuzz.log" || echo done)"
