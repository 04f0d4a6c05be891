#!/usr/bin/env bash
# Fuzzes FILTRA's table reader and search list reader, with what they read applied to a text,
# for about ten seconds with libFuzzer (target table_fuzz). Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/fuzz/lib.sh"
fuzz_setup "$build" table_fuzz
# Starting corpus: the shipped tables and a search list.
cp "$src"/data/*.TBL "$FUZZ_CORPUS/"
printf '%s\n' '<God>' 'the Lord' '\;x' >"$FUZZ_CORPUS/list"
fuzz_run -max_len=2048
