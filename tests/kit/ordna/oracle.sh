#!/usr/bin/env bash
# ORDNA against LC_ALL=C sort -s (and -r) on real and edge texts, in memory and through runs on
# disk, from a file and from a pipe; then its usage errors and the memory setting.
set -eu
build=$1 src=$2
ordna=$build/libexec/quarlex/ordna
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

cp "$src/tests/fixtures/kjv-slice.txt" "$work/kjv.txt"
printf 'b\r\na\r\n\xc3\xa9t\xe9\n\0nul\nA\n\n\nzz\nabcdefgh\nabcdefghi\nabcdefgh\r\nlast' >"$work/edge.txt"
head -c 300000 /dev/urandom | od -An -tx1 -w12 | sed 's/ 0/\n/g' >"$work/random.txt"

for f in kjv edge random; do
  sort -s "$work/$f.txt" >"$work/want"
  sort -s -r "$work/$f.txt" >"$work/want.r"
  for mem in "" /M:4K; do
    "$ordna" $mem <"$work/$f.txt" | cmp - "$work/want" || { echo "ordna $mem differs from sort -s on $f"; exit 1; }
    cat "$work/$f.txt" | "$ordna" $mem | cmp - "$work/want" || { echo "ordna $mem (pipe) differs on $f"; exit 1; }
    "$ordna" /R $mem <"$work/$f.txt" | cmp - "$work/want.r" || { echo "ordna /R $mem differs from sort -r on $f"; exit 1; }
    "$ordna" /r$mem <"$work/$f.txt" | cmp - "$work/want.r" || { echo "ordna /r$mem (glued) differs on $f"; exit 1; }
  done
  ORDNA_MEMORY=2K "$ordna" <"$work/$f.txt" | cmp - "$work/want" || { echo "ORDNA_MEMORY=2K differs on $f"; exit 1; }
done
: | "$ordna" | cmp - /dev/null

expect_fail() {  # status, stderr pattern, command...
  local want=$1 pattern=$2 rc
  shift 2
  set +e
  "$@" </dev/null >"$work/out" 2>"$work/err"
  rc=$?
  set -e
  [ "$rc" = "$want" ] && [ ! -s "$work/out" ] && grep -q "$pattern" "$work/err" ||
    { echo "$*: status $rc, error '$(cat "$work/err")'"; exit 1; }
}
expect_fail 2 "^ordna: unknown switch /X (try 'ordna --help')$" "$ordna" /X
expect_fail 2 "^ordna: /M:LOTS: not a size (try 'ordna --help')$" "$ordna" /M:lots
expect_fail 2 "standard input" "$ordna" file.txt
expect_fail 2 "^ordna: ORDNA_MEMORY: much: not a size$" env ORDNA_MEMORY=much "$ordna"
set +e
TMPDIR=/nonexistent "$ordna" /M:1K <"$work/kjv.txt" >"$work/out" 2>"$work/err"; rc=$?
set -e
[ $rc = 1 ] && [ ! -s "$work/out" ] && grep -q '^ordna: /nonexistent: cannot make a temporary file' "$work/err" ||
  { echo "no temporary directory: status $rc, '$(cat "$work/err")'"; exit 1; }
"$ordna" --help | grep -q ORDNA_MEMORY
echo "ordna agrees with sort"
