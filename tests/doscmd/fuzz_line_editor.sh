#!/usr/bin/env bash
# Fuzzes the prompt's line editor for about ten seconds with libFuzzer (target line_editor_fuzz).
# Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/fuzz/lib.sh"
fuzz_setup "$build" line_editor_fuzz
# Starting corpus: typing, the template keys and the history in the forms terminals send.
printf 'ECHO one\r\x1bOR\x1b[D\x7f\r' >"$FUZZ_CORPUS/template"
printf 'DIR\r\x1b[A\x1bOA\x1b[B\x1b[18~\r' >"$FUZZ_CORPUS/history"
printf 'abc\r\x1bOQb\x1bOSc\x1b[[E\x1b[2~x\x1b[3~\x1b\r' >"$FUZZ_CORPUS/keys"
fuzz_run -max_len=512 -timeout=5
