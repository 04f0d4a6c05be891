#!/usr/bin/env bash
# NUMBRA as the menu runs it: "/QX", "/A file" with a DOS name or wildcards (matching files
# counted together); its word count against Python's over the same word rule; its errors.
set -eu
build=$1 src=$2
numbra=$build/libexec/quarlex/numbra
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ "$("$numbra" /QX | wc -l)" = 1 ] && "$numbra" /qx | grep -q '^NUMBRA '
mkdir "$work/Texts"
cp "$src/tests/fixtures/kjv-slice.txt" "$work/Texts/kjv.txt"
printf 'One two three.\n' >"$work/Texts/small.txt"
words() { sed -n 's/^  Words: *\([0-9]*\)$/\1/p'; }
one=$(QUARLEX_DRIVE_B=$work "$numbra" /A 'B:\TEXTS\KJV.TXT' | words)
both=$(QUARLEX_DRIVE_B=$work "$numbra" /a 'b:\texts\*.txt' | words)
[ "$both" = $((one + 3)) ] || { echo "wildcards: $both words, want $((one + 3))"; exit 1; }
if command -v python3 >/dev/null; then
  want=$(python3 -c '
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
print(len(re.findall(r"[^\W_]+(?:['"'"'\-\u2019][^\W_]+)*", text)))' "$work/Texts/kjv.txt")
  [ "$one" = "$want" ] || { echo "numbra counts $one words, Python $want"; exit 1; }
fi
[ "$(QUARLEX_DRIVE_B=$work "$numbra" /A 'B:\TEXTS\KJV.TXT' | wc -l)" -le 7 ]

set +e
QUARLEX_DRIVE_B=$work "$numbra" /A 'B:\TEXTS\*.DOC' >"$work/out" 2>"$work/err"; rc=$?
set -e
[ $rc = 1 ] && [ ! -s "$work/out" ] && [ "$(cat "$work/err")" = 'numbra: B:\TEXTS\*.DOC: file not found' ] ||
  { echo "no match: status $rc, '$(cat "$work/err")'"; exit 1; }
set +e
"$numbra" 'Q:\X.TXT' >"$work/out" 2>"$work/err"; rc=$?
set -e
[ $rc = 2 ] && [ "$(cat "$work/err")" = "numbra: give /A and a file name (try 'numbra --help')" ] || { echo "usage: status $rc"; exit 1; }
"$numbra" --version | grep -q '^numbra [0-9]'
echo "numbra runs as the menu runs it"
