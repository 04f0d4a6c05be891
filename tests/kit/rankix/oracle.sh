#!/usr/bin/env bash
# RANKIX against an independent count: Python's collections.Counter over the same word rule, on
# real text and on edge texts (CR LF, no final line end, NUL bytes, invalid UTF-8, accented and
# non-Latin words, a 10 MB line); then the program's errors, sign-on and pipe behaviour.
set -eu
build=$1 src=$2
kit=$build/libexec/quarlex
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v python3 >/dev/null || { echo "python3 missing: oracle not run"; exit 0; }

cp "$src/tests/fixtures/kjv-slice.txt" "$work/kjv.txt"
printf 'caf\xc3\xa9 na\xc3\xafve \x82t\xe9 don'"'"'t well-known a--b\r\n\xce\xbb\xcf\x8c\xce\xb3\xce\xbf\xcf\x82 \xd0\xbc\xd0\xb8\xd1\x80 \xe6\x97\xa5\xe6\x9c\xac it\xe2\x80\x99s\r\nnul\0byte 3:16\n\nabcdefgh abcdefghi abcdefghj abcdefghij a aa aaa aaaa abcdefghi\nabcdefghj aaaa\n   last line' >"$work/edge.txt"
python3 -c "import sys; sys.stdout.write(('word ' * 2000000) + 'end\n')" >"$work/long.txt"

cat >"$work/oracle.py" <<'PY'
import codecs, collections, re, sys
codecs.register_error("cp437", lambda e: (e.object[e.start:e.end].decode("cp437"), e.end))
WORD = re.compile(r"[^\W_]+(?:['\-\u2019][^\W_]+)*")
mode, path = sys.argv[1], sys.argv[2]
text = open(path, "rb").read().decode("utf-8", "cp437")
lines = text.split("\n")
if lines and lines[-1] == "":
    lines.pop()
if mode == "F":
    counts = collections.Counter(w for line in lines for w in WORD.findall(line))
    width = max([7] + [len(str(n)) for n in counts.values()])
    for w in sorted(counts, key=lambda w: w.encode()):
        print(str(counts[w]).rjust(width) + "  " + w)
else:
    where = collections.defaultdict(list)
    for no, line in enumerate(lines, 1):
        for w in WORD.findall(line):
            if not where[w] or where[w][-1] != no:
                where[w].append(no)
    for w in sorted(where, key=lambda w: w.encode()):
        print(w, ", ".join(map(str, where[w])))
PY
# The index laid out as "word numbers" on one line, to compare with the oracle's form.
unwrap() { python3 -c '
import sys
out = []
for line in sys.stdin.read().split("\n")[:-1]:
    if line.startswith(" " * 20): out[-1] += " " + line.strip()
    else: out.append(line.rstrip(" ") if len(line) > 20 and line[19] == " " else line)
for l in out: print(" ".join(l.split(" ", 1)[0:1] + [l.split(" ", 1)[1].strip()] if " " in l else [l]))
'; }

for f in kjv edge long; do
  "$kit/rankix" /F "$work/$f.txt" >"$work/f.out"
  PYTHONIOENCODING=utf-8 python3 "$work/oracle.py" F "$work/$f.txt" >"$work/f.want"
  cmp "$work/f.out" "$work/f.want" || { echo "rankix /F differs from the oracle on $f"; diff "$work/f.out" "$work/f.want" | head; exit 1; }
  "$kit/rankix" /I "$work/$f.txt" | unwrap >"$work/i.out"
  PYTHONIOENCODING=utf-8 python3 "$work/oracle.py" I "$work/$f.txt" >"$work/i.want"
  cmp "$work/i.out" "$work/i.want" || { echo "rankix /I differs from the oracle on $f"; diff "$work/i.out" "$work/i.want" | head; exit 1; }
done

# Standard input, a pipe rather than a mapped file, gives the same results.
for sw in /F /I; do
  cat "$work/long.txt" "$work/edge.txt" | "$kit/rankix" $sw | cmp - <(cat "$work/long.txt" "$work/edge.txt" >"$work/both.txt"; "$kit/rankix" $sw "$work/both.txt") ||
    { echo "rankix $sw from a pipe differs"; exit 1; }
done

# The frequency list sorted in reverse puts the most frequent words first.
top=$("$kit/rankix" /F "$work/kjv.txt" | "$kit/ordna" /R | head -3 | awk '{print $2}' | tr '\n' ' ')
want=$(python3 "$work/oracle.py" F "$work/kjv.txt" | sort -k1,1nr -k2,2r | head -3 | awk '{print $2}' | tr '\n' ' ')
[ "$top" = "$want" ] || { echo "most frequent first: got '$top', want '$want'"; exit 1; }

# A DOS name reaches the file without regard to case; errors are one line and leave stdout empty.
mkdir "$work/Texts" && cp "$work/kjv.txt" "$work/Texts/novel.txt"
QUARLEX_DRIVE_A=$work "$kit/rankix" /f 'A:\TEXTS\NOVEL.TXT' | cmp - <("$kit/rankix" /F "$work/kjv.txt")
set +e
QUARLEX_DRIVE_A=$work "$kit/rankix" /F 'A:\TEXTS\GONE.TXT' >"$work/out" 2>"$work/err"; rc=$?
set -e
[ $rc = 1 ] && [ ! -s "$work/out" ] && [ "$(cat "$work/err")" = 'rankix: A:\TEXTS\GONE.TXT: file not found' ] ||
  { echo "missing file: rc $rc, err '$(cat "$work/err")'"; exit 1; }
set +e
"$kit/rankix" /F "$work/kjv.txt" >/dev/full 2>"$work/err"; rc=$?
set -e
[ $rc = 1 ] && grep -q '^rankix: standard output: write error: no space left on device$' "$work/err" ||
  { echo "write error: rc $rc, err '$(cat "$work/err")'"; exit 1; }
set +e
"$kit/rankix" /I "$work/long.txt" 2>"$work/err" | head -c 10 >/dev/null; rc=${PIPESTATUS[0]}
set -e
[ $rc = 0 ] && [ ! -s "$work/err" ] || { echo "closed pipe: rc $rc, err '$(cat "$work/err")'"; exit 1; }
[ "$("$kit/rankix" QX | wc -l)" = 1 ] && "$kit/rankix" QX | grep -q '^RANKIX '
set +e
"$kit/rankix" /I /F x 2>/dev/null; rc=$?
set -e
[ $rc = 2 ] || { echo "usage error gives $rc"; exit 1; }
echo "rankix agrees with the oracle"
