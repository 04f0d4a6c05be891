#!/usr/bin/env bash
# Fuzzes the line input for about ten seconds with libFuzzer (target lines_fuzz): the kit's line
# reader, and the lines of FILTRA's search lists and tables. Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/fuzz/lib.sh"
fuzz_setup "$build" lines_fuzz
# Starting corpus: a table, a search list with each kind of line, line ends of both kinds.
cp "$src/data/KSIC.TBL" "$FUZZ_CORPUS/"
printf '%s\r\n' '<God>' '  the Lord ' '\;x' '; a comment' '\<ab>' '' >"$FUZZ_CORPUS/list"
printf 'one\ntwo\r\n\r\n\nlast' >"$FUZZ_CORPUS/lines"
fuzz_run -max_len=1024
