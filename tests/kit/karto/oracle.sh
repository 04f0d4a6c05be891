#!/usr/bin/env bash
# KARTO against an independent count of characters (Python, UTF-8 with code page 437 for the
# other bytes) on real and edge texts; a DOS name in capitals finds a lower-case file; errors.
set -eu
build=$1 src=$2
karto=$build/libexec/quarlex/karto
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v python3 >/dev/null || { echo "python3 missing: oracle not run"; exit 0; }

cp "$src/tests/fixtures/kjv-slice.txt" "$work/kjv.txt"
printf 'caf\xc3\xa9 \x82\xff\r\n\0\t\xe6\x97\xa5\xcc\x81\xf0\x9f\x98\x80 \xe2\x80\x8b\x1a' >"$work/edge.txt"
cat >"$work/count.py" <<'PY'
import codecs, collections, sys
codecs.register_error("cp437", lambda e: (e.object[e.start:e.end].decode("cp437"), e.end))
data = open(sys.argv[1], "rb").read()
counts = collections.Counter(data.decode("utf-8", "cp437"))
for ch in sorted(counts):
    print("U+%04X %d" % (ord(ch), counts[ch]))
print("total %d %d %d" % (sum(counts.values()), len(counts), len(data)))
PY
# KARTO's rows as "code count", and its totals.
rows() {
  sed -n 's/^.*\(U+[0-9A-F]\{4,6\}\) *\([0-9]*\) .*$/\1 \2/p' "$1"
  sed -n 's/^Characters: \([0-9]*\)   Distinct: \([0-9]*\)   Bytes: \([0-9]*\)$/total \1 \2 \3/p' "$1"
}
for f in kjv edge; do
  "$karto" "$work/$f.txt" >"$work/out"
  rows "$work/out" >"$work/got"
  python3 "$work/count.py" "$work/$f.txt" >"$work/want"
  cmp "$work/got" "$work/want" || { echo "karto differs from the count on $f"; diff "$work/got" "$work/want" | head; exit 1; }
done

cp "$work/kjv.txt" "$work/novel.txt"
(cd "$work" && "$karto" NOVEL.TXT) | tail -n +2 | cmp - <("$karto" "$work/kjv.txt" | tail -n +2)
set +e
(cd "$work" && "$karto" GONE.TXT) >"$work/out" 2>"$work/err"; rc=$?
set -e
[ $rc = 1 ] && [ ! -s "$work/out" ] && [ "$(cat "$work/err")" = "karto: GONE.TXT: file not found" ] ||
  { echo "missing file: status $rc, '$(cat "$work/err")'"; exit 1; }
[ "$("$karto" QX | wc -l)" = 1 ] && "$karto" qx | grep -q '^KARTO '
echo "karto agrees with the count"
