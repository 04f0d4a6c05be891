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

# Into a regular file the workers copy their buckets in place: the same bytes on any thread
# count, after what a file opened for appending holds, before the tail of a longer file opened
# without truncation; a full disk is an error that leaves the file as it was.
for i in $(seq 30); do cat "$work/kjv.txt"; done >"$work/kjv30.txt"
for f in kjv30 random edge; do
  sort -s "$work/$f.txt" >"$work/want"
  sort -s -r "$work/$f.txt" >"$work/want.r"
  for threads in 1 2 7; do
    QUARLEX_THREADS=$threads "$ordna" <"$work/$f.txt" >"$work/placed"
    cmp "$work/placed" "$work/want" || { echo "ordna into a file, $threads threads, differs on $f"; exit 1; }
    QUARLEX_THREADS=$threads "$ordna" /R <"$work/$f.txt" >"$work/placed"
    cmp "$work/placed" "$work/want.r" || { echo "ordna /R into a file, $threads threads, differs on $f"; exit 1; }
  done
done
sort -s "$work/kjv30.txt" >"$work/want"
printf 'before\n' >"$work/placed"
"$ordna" <"$work/kjv30.txt" >>"$work/placed"
{ printf 'before\n'; cat "$work/want"; } | cmp - "$work/placed" || { echo "ordna >> differs"; exit 1; }
size=$(stat -c %s "$work/want")
head -c $((size + 1000)) /dev/zero | tr '\0' x >"$work/placed"
"$ordna" <"$work/kjv30.txt" 1<>"$work/placed"
{ cat "$work/want"; head -c 1000 /dev/zero | tr '\0' x; } | cmp - "$work/placed" ||
  { echo "ordna over a longer file differs"; exit 1; }
mkdir "$work/full"
if unshare -m true 2>/dev/null; then
  set +e
  unshare -m bash -c "mount -t tmpfs -o size=1m tmpfs '$work/full' && printf 'kept\n' >'$work/full/out' &&
    '$ordna' <'$work/kjv30.txt' >>'$work/full/out' 2>'$work/err'; rc=\$?; cat '$work/full/out' >'$work/left'; exit \$rc"
  rc=$?
  set -e
  [ $rc = 1 ] && [ "$(cat "$work/err")" = 'ordna: standard output: write error: no space left on device' ] &&
    [ "$(cat "$work/left")" = kept ] ||
    { echo "full disk: status $rc, error '$(cat "$work/err")', left '$(head -c 100 "$work/left")'"; exit 1; }
fi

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
