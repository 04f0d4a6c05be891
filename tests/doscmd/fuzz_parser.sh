#!/usr/bin/env bash
# Fuzzes the command line parser for about ten seconds with libFuzzer (target parser_fuzz).
# Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/fuzz/lib.sh"
fuzz_setup "$build" parser_fuzz
# Starting corpus: command lines the menus build.
printf '%s' 'FILTRA/A/E/W/K/L1/O KWIC.TBL| SORT < A.TXT >> OUT.TXT' >"$FUZZ_CORPUS/concordance"
printf '%s' 'find /n "the" a.txt > R.TXT' >"$FUZZ_CORPUS/find"
printf '%s' 'DIR a:\ /P/W' >"$FUZZ_CORPUS/dir"
printf '%s' 'COPY A+B TEMP' >"$FUZZ_CORPUS/copy"
fuzz_run -max_len=512
