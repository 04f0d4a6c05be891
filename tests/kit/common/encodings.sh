#!/usr/bin/env bash
# The same text as UTF-8 and as code page 437 gives the same result: FILTRA through every
# shipped table, a user's table, NUL, /A and the concordance; RANKIX, KARTO and NUMBRA from a
# pipe and from a file; the word list on one line or many. Arguments: BUILD_DIR SOURCE_DIR.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
K=$build/libexec/quarlex
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
command -v python3 >/dev/null || { echo "encodings: python3 is not installed; skipped"; exit 0; }
failed=0

# Every character of code page 437's upper half, alone and inside words, and a DOS letter.
python3 - "$src/tests/fixtures/kjv-slice.txt" <<'PY'
import sys
high = bytes(range(0x80, 0x100)).decode("cp437")
lines = [" ".join(high), "".join(high), " ".join("a%sb x%s %sy" % (c, c, c) for c in high),
         "Liebe Gr\u00fc\u00dfe aus K\u00f6ln, \u00bd Tasse \u00c4pfel; \u00e9t\u00e9 \u00e0 "
         "l'h\u00f4tel. \u00a1Se\u00f1or! \u03a3 \u00df\u00df. Stra\u00dfe", "<K\u00f6ln>"]
with open(sys.argv[1], encoding="utf-8") as f:
    lines += f.read().splitlines()[:40]
text = "\r\n".join(lines) + "\r\n"
open("U8.TXT", "wb").write(text.encode("utf-8"))
open("DOS.TXT", "wb").write(text.encode("cp437"))
PY
printf '%s\n' '; a user'"'"'s table' 'map "ü" "ue"' 'map "ö" "oe"' 'map "ß" "ss"' 'map "Ä" "Ae"' \
  'word-final "e" "E"' 'wrap 40' >DEUTSCH.TBL
printf '%s\n' '<Köln>' 'ß' 'the' '<God>' '½' >LIST.TBL

same() {  # NAME COMMAND...: the command gives the same output for U8.TXT and DOS.TXT on stdin
  local name=$1
  shift
  "$@" <U8.TXT >u8.out 2>&1
  "$@" <DOS.TXT >dos.out 2>&1
  if ! cmp -s u8.out dos.out; then
    echo "FAIL: $name differs between UTF-8 and code page 437:"
    diff u8.out dos.out | head -6
    failed=1
  fi
}

for t in UC LC KSIC C1 WPERF DEUTSCH; do
  same "filtra $t.TBL" "$K/filtra" $t.TBL
  same "filtra /A $t.TBL" "$K/filtra" /A $t.TBL
done
same "filtra C1.TBL | filtra C2.TBL" sh -c "'$K/filtra' C1.TBL | '$K/filtra' C2.TBL"
same "filtra NUL" "$K/filtra" NUL
same "filtra /A NUL" "$K/filtra" /A NUL
same "filtra /K" "$K/filtra" /K LIST.TBL
same "filtra /K/A/E/O" "$K/filtra" /K/A/E/O LIST.TBL
for t in "rankix /F" "rankix /I" "karto" "numbra /A"; do
  # shellcheck disable=SC2086
  same "$t from a pipe" sh -c "$K/$t | grep -v '^Characters:'"
  same "$t from a file" sh -c "cat >IN.TXT && $K/$t IN.TXT | grep -v '^Characters:'"
done
same "foliox /N/P from a pipe" sh -c "$K/foliox /N/P /dev/stdin | tail -n +2"
same "foliox /N/P from a file" sh -c "cat >IN.TXT && $K/foliox /N/P IN.TXT"

# On one line or many: the words and the word list do not depend on where lines end.
tr '\r\n' '  ' <U8.TXT >ONE.TXT
for t in "rankix /F" "filtra C1.TBL"; do
  # shellcheck disable=SC2086
  if ! cmp -s <("$K"/$t <U8.TXT) <("$K"/$t <ONE.TXT); then
    echo "FAIL: $t differs between the text on many lines and on one"
    failed=1
  fi
done
exit $failed
