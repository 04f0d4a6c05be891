#!/usr/bin/env bash
# Every kit program's refusals: one line that starts with its name, a non-zero status and
# nothing on standard output; an unknown switch is named as unknown, a name too long for the
# file system says so. Arguments: BUILD_DIR SOURCE_DIR.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/kit/filtra/expect.bash"
K=$build/libexec/quarlex
work=$(mktemp -d)
trap 'rm -rf "$work" "$EXPECT_TMP"' EXIT
cd "$work"
echo "a text" >S.TXT
long=$(printf 'n%.0s' $(seq 1 300)).TXT

for t in "rankix /F" "numbra /A" karto "foliox /N" "filtra" "branchx" "browz" "ordna"; do
  name=${t%% *}
  # shellcheck disable=SC2086
  expect "$t with an unknown switch first" 2 '' "$name: unknown switch /Z (try '$name --help')" \
    '' "$K/$name" /Z ${t#$name} S.TXT
done
expect "rankix /Z /F" 2 '' "rankix: unknown switch /Z (try" '' "$K/rankix" /Z /F S.TXT
expect "numbra /A /Z" 2 '' "numbra: unknown switch /Z (try" '' "$K/numbra" /A /Z S.TXT
expect "skiver -x" 2 '' "skiver: unknown switch -x (try" '' "$K/skiver" S.TXT 10 -x
for t in qxaid ed grayset hueset; do
  expect "$t /Z" 2 '' "$t: unknown switch /Z (try '$t --help')" '' "$K/$t" /Z
done
for t in "rankix /F" "numbra /A" karto "foliox /N" "skiver"; do
  name=${t%% *}
  args=(${t#$name} "$long")
  [ "$name" = skiver ] && args+=(10)
  expect "$t with a name too long" 1 '' "$name: $long: file name too long" '' "$K/$name" "${args[@]}"
done
expect "filtra with a table name too long" 1 '' "filtra: $long: file name too long" '' \
  "$K/filtra" "$long"
expect "branchx on an unset drive" 1 '' "branchx: invalid drive specification" '' "$K/branchx" q:

# A name that holds control characters or bytes that are not UTF-8 is quoted as coreutils
# quotes it, so that the error line cannot act on the terminal; a plain name is as typed.
expect "a name with an escape" 1 '' "rankix: 'a'\$'\\033''[31mb': file not found" '' \
  "$K/rankix" /F $'a\033[31mb'
expect "a name with a line end" 1 '' "karto: 'x'\$'\\n''y': file not found" '' "$K/karto" $'x\ny'
expect "a name with a quote and a control" 1 '' \
  "numbra: 'it'\\''s'\$'\\001\\002': file not found" '' "$K/numbra" /A $'it\'s\x01\x02'
expect "a name that is not UTF-8" 1 '' "foliox: 'caf'\$'\\351''.txt': file not found" '' \
  "$K/foliox" /N $'caf\xe9.txt'
expect "a plain name with a blank" 1 '' "karto: my file.txt: file not found" '' "$K/karto" 'my file.txt'

# A write that fails (past the file-size limit, its signal ignored) while the workers run on a
# text they map: one line, status 1, and the file written to as it was. The limit (in KB) lets
# a first write go part of the way; NUMBRA's few lines meet none.
for i in 1 2 3 4 5 6 7 8; do cat "$src/tests/fixtures/kjv-slice.txt"; done >BIG.TXT
for t in "1 rankix /F BIG.TXT" "1 rankix /I BIG.TXT" "0 numbra /A BIG.TXT" "1 karto BIG.TXT" \
  "1 foliox /N BIG.TXT" "1 filtra UC.TBL" "1 ordna"; do
  limit=${t%% *} t=${t#* }
  name=${t%% *}
  echo old >OUT.TXT
  # shellcheck disable=SC2086
  err=$(bash -c 'ulimit -f "$1"; trap "" XFSZ; shift; exec "$@"' _ $limit "$K"/$t <BIG.TXT 2>&1 >>OUT.TXT)
  status=$?
  if [ $status != 1 ] || [ "$err" != "$name: standard output: write error: file too large" ] ||
    [ "$(cat OUT.TXT)" != old ]; then
    echo "FAIL: $t past the file-size limit: status $status, said: $err"
    echo "  the file: $(head -c 100 OUT.TXT | od -c | head -2)"
    FAILED=1
  fi
done

# Threads that cannot start (each would take a stack larger than the memory there is): the
# work is done on the threads there are, the output the same.
for t in "rankix /F BIG.TXT" "rankix /I BIG.TXT" "numbra /A BIG.TXT" "karto BIG.TXT" \
  "foliox /N BIG.TXT" "filtra UC.TBL" "ordna"; do
  # shellcheck disable=SC2086
  "$K"/$t <BIG.TXT >want.txt 2>/dev/null
  # shellcheck disable=SC2086
  err=$(bash -c 'ulimit -s 1000000000; exec "$@"' _ "$K"/$t <BIG.TXT 2>&1 >got.txt)
  status=$?
  if [ $status != 0 ] || [ -n "$err" ] || ! cmp -s got.txt want.txt; then
    echo "FAIL: $t when no thread can start: status $status, said: $err"
    FAILED=1
  fi
done

# One line each.
for t in "rankix /Q" "numbra /A /Q" "skiver S.TXT 10 -q" "branchx q:"; do
  # shellcheck disable=SC2086
  lines=$("$K"/$t 2>&1 >/dev/null </dev/null | wc -l)
  [ "$lines" = 1 ] || { echo "FAIL: $t wrote $lines error lines"; FAILED=1; }
done
exit $FAILED
