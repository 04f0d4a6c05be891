#!/usr/bin/env bash
# KORPIX's lists from a corpus index against the same lists read from the text, byte for byte,
# standard error and status too: several files with an empty one, CR LF and lone CR line ends,
# code page 437, one 10 MB line, a text of several chunks; on 1, 2 and all threads. Then a
# changed corpus, and damaged, cut and newer indexes: one line saying so, and the text answers.
set -eu
build=$1 src=$2
k=$build/libexec/quarlex/korpix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

slice=$src/tests/fixtures/kjv-slice.txt
mkdir many
head -n 800 "$slice" >many/a.txt
tail -n +801 "$slice" | sed 's/$/\r/' >many/b.txt       # CR LF
: >many/empty.txt
printf 'K\x94ln und M\x81nchen: caf\x82, \x84rger. Stra\xe1e! \xc3\x89T\xc3\x89 \xc3\xa9t\xc3\xa9 K\xc3\xb6ln\n' >many/cp437.txt
printf 'one\rtwo three\rfour. Five\r\rsix seven\r' >many/lonecr.txt
printf '... --- !!!\n' >many/nowords.txt
printf 'the cat. the dog. the end. the cat sat. the the. the dog.\n' >many/ends.txt  # close hits
for i in $(seq 45); do cat "$slice"; done >chunks.txt   # several chunks of the reader
# One line of 10 MB: the slice's lines joined with blanks.
for i in $(seq 52); do tr '\n' ' ' <"$slice"; done >long.txt
cp "$slice" one.txt
"$build/libexec/quarlex/rankix" /F many/a.txt >ref.frq

modes=(
  "/V" "/V /I" "/T /V"
  "/S mercy,LORD" "/S /O:L1,C,R2 /I lord,god" "/S /O:L2,L1 Egypt" "/T /S Egypt" "/S /I café,köln"
  "/C mercy" "/C /I /L:3 /R:2 the" "/C /O:MI /M:3 LORD" "/T /C /O:DICE God" "/C /L:0 /R:1 LORD"
  "/C /SPAN mercy" "/T /C /SPAN /I /L:3 /R:2 the"
  "/D LORD,mercy,Egypt /G:7" "/D /I lord" "/T /D God" "/D /I strasse,été,köln" "/D /G:F /T LORD,God"
  "/D /G:3 LORD" "/T /V /W /G:4" "/V /W /I"
  "/N:2-3 Israel" "/N:4 /M:1 Israel" "/N:2 /I the" "/N:2-5 /M:1 LORD" "/N:3"
  "/S zzzz" "/C zzzz" "/D zzzz,yyyy" "/N:2 zzzz" "/N:2-5 /M:1 the"
)
# Queries, as SWITCHES|QUERY: patterns, regular expressions, phrases with open slots (one at the
# start, a gap at the start), near words, with and without /I.
queries=(
  "/S|mer*" "/S /I|lord*,k?ln" "/S /O:C,L1|/[A-Z]gypt/" "/T /S /I|café,str*"
  "/S|the house of" "/S /I|in * of" "/S /O:C,R1|the ** of" "/S|* of the" "/S /I|** lord"
  "/S /NEAR:God:3|mercy" "/S /I /NEAR:lord*:2|mercy,grace" "/S /O:C,R1 /I|the lord,my god"
  "/S|zz*" "/S /NEAR:zzzz:5|mercy" "/S|one two"
)

# same WHAT CORPUS INDEX ARGS...: the list from the index is the list from the text; {} in the
# arguments stands for the corpus.
same() {
  local what=$1 corpus=$2 index=$3
  shift 3
  local s=0 t=0 a b x
  a=() b=()
  for x in "$@"; do
    if [ "$x" = "{}" ]; then a+=("$corpus") b+=("$index"); else a+=("$x") b+=("$x"); fi
  done
  "$k" "${a[@]}" >text.out 2>text.err || s=$?
  "$k" "${b[@]}" >index.out 2>index.err || t=$?
  if ! cmp -s text.out index.out || ! cmp -s text.err index.err || [ $s != $t ]; then
    echo "$what: KORPIX ${b[*]} from the index ($t) differs from the text ($s):"
    diff text.out index.out | head -5
    cat index.err
    exit 1
  fi
}

# The index is the same whatever the threads and the memory (the runs on disk joined); its
# lists are the text's. On the 10 MB line /S takes words with few hits (the scan's time there
# grows with the hits on the line).
for corpus in one.txt 'many/*.txt' chunks.txt long.txt; do
  QUARLEX_THREADS=1 "$k" /X -- "$corpus" >corpus.kix
  for how in "2 /X" " /X" "1 /X/M:64M"; do   # threads (none: all), then the switches
    QUARLEX_THREADS=${how%% *} "$k" ${how#* } -- "$corpus" >again.kix 2>x.err ||
      { echo "$corpus: /X with $how failed"; cat x.err; exit 1; }
    cmp -s corpus.kix again.kix || { echo "$corpus: the index made with $how differs"; exit 1; }
  done
  for m in "${modes[@]}"; do
    if [ "$corpus" = long.txt ] && [ "${m#/S}" != "$m" ]; then continue; fi
    # shellcheck disable=SC2086
    same "$corpus" "$corpus" corpus.kix $m -- {}
  done
  for m in "${queries[@]}"; do
    if [ "$corpus" = long.txt ]; then continue; fi
    for threads in 1 2 ""; do
      # shellcheck disable=SC2086
      QUARLEX_THREADS=$threads same "$corpus" "$corpus" corpus.kix ${m%%|*} "${m#*|}" -- {}
    done
  done
  same "$corpus keywords" "$corpus" corpus.kix /K -- {} ref.frq
  cp corpus.kix "$(echo "$corpus" | tr -c 'a-z\n' _).kix"
done
same "long line concordance" long.txt long_txt.kix /S /O:L1,C,R2 /I achbor,amalek {}
same "long line phrase" long.txt long_txt.kix /S /I /NEAR:Israel:4 "the children of" {}
same "long line, two threads" long.txt long_txt.kix /C LORD {}
# Keywords of an index against another index, and case-blind.
"$k" /X many/a.txt >a.kix
"$k" /K /P:1 one.txt many/a.txt >text.out
"$k" /K /P:1 one_txt.kix a.kix >index.out
cmp -s text.out index.out || { echo "keywords of two indexes differ from the texts'"; exit 1; }
same "keywords folded" one.txt one_txt.kix /K /I -- {} many/a.txt

# A changed corpus: said once, and the lists come from the text as it is now.
cp -r many changed
"$k" /X -- 'changed/*.txt' >changed.kix
expect_note() {  # expect_note WHAT PATTERN ARGS...: a note matching PATTERN, the text's list
  local what=$1 pattern=$2
  shift 2
  "$k" "$@" changed.kix >index.out 2>index.err
  "$k" "$@" 'changed/*.txt' >text.out
  grep -q "$pattern" index.err || { echo "$what: no note"; cat index.err; exit 1; }
  [ "$(wc -l <index.err)" = 1 ] || { echo "$what: more than one line"; cat index.err; exit 1; }
  cmp -s text.out index.out || { echo "$what: the list is not the text's"; exit 1; }
}
"$k" /V changed.kix >index.out 2>index.err
[ ! -s index.err ] || { echo "a current index has a note:"; cat index.err; exit 1; }
touch -d '2001-01-01' changed/a.txt     # the same bytes at another time: still current
"$k" /S mercy changed.kix >index.out 2>index.err
[ ! -s index.err ] || { echo "a touched file made the index stale:"; cat index.err; exit 1; }
echo 'And mercy endureth.' >>changed/a.txt
expect_note "a longer file" "a.txt has changed" /S mercy
"$k" /X -- 'changed/*.txt' >changed.kix
sed -i 's/mercy/Mercy/' changed/a.txt   # the same size, a new time
expect_note "the same size" "a.txt has changed" /S mercy
"$k" /X -- 'changed/*.txt' >changed.kix
echo extra >changed/new.txt
expect_note "a new file" "new.txt was added" /V
rm changed/new.txt
"$k" /X -- 'changed/*.txt' >changed.kix
rm changed/cp437.txt
expect_note "a file gone" "cp437.txt is gone" /C LORD

# Damaged indexes: refused with one line, and the text answers.
cp one_txt.kix good.kix
damage() {  # damage WHAT PYTHON-EXPRESSION-ON-d ARGS... ({} the index, else last)
  local what=$1 expr=$2
  shift 2
  python3 -c "import sys; d=bytearray(open('good.kix','rb').read()); $expr; open('bad.kix','wb').write(d)"
  local s=0 x a b
  a=() b=()
  for x in "$@"; do
    if [ "$x" = "{}" ]; then a+=(bad.kix) b+=(one.txt); else a+=("$x") b+=("$x"); fi
  done
  case " $* " in *" {} "*) ;; *) a+=(bad.kix) b+=(one.txt) ;; esac
  "$k" "${a[@]}" >index.out 2>index.err || s=$?
  "$k" "${b[@]}" >text.out
  grep -q "cannot be used" index.err || { echo "$what: not refused"; cat index.err; exit 1; }
  cmp -s text.out index.out || { echo "$what: the text did not answer"; exit 1; }
}
python3 - good.kix >sections <<'EOF'
import struct, sys
d = open(sys.argv[1], 'rb').read()
rules, toc, n, th, size = struct.unpack('<5Q', d[-48:-8])
for i in range(n):
    sid, _, off, sz, h = struct.unpack('<IIQQQ', d[toc + 32 * i:toc + 32 * i + 32])
    print(sid, off, sz)
EOF
at() { awk -v s="$1" '$1 == s { print $2 + int($3 / 2) }' sections; }
# Where the middle of a word's positions lies: its number among the words, then its list.
positions_of() {
  python3 - good.kix "$1" sections <<'EOF'
import struct, sys
d = open(sys.argv[1], 'rb').read()
sec = {int(a): (int(b), int(c)) for a, b, c in (l.split() for l in open(sys.argv[3]))}
words, (wo, wn) = d[sec[3][0]:sec[3][0] + sec[3][1]], sec[4]
off = struct.unpack('<%dQ' % (wn // 8), d[wo:wo + wn])
i = next(i for i in range(len(off) - 1) if words[off[i]:off[i + 1]] == sys.argv[2].encode())
po = sec[8][0]
a, b = struct.unpack('<2Q', d[po + 8 * i:po + 8 * i + 16])
print(sec[9][0] + (a + b) // 2)
EOF
}
damage "a byte of the positions" "d[$(positions_of and)] ^= 1" /S and
damage "a byte of the sentence ends" "d[$(at 16)] ^= 4" /N:2 Israel
damage "a byte of the line table" "d[$(at 17)] ^= 2" /S LORD
damage "a byte of the words" "d[$(at 3)] ^= 0x20" /K {} ref.frq
damage "a byte of the word counts" "d[$(at 6)] ^= 0x20" /K {} ref.frq
damage "cut short" "del d[len(d)//2:]" /V
damage "a newer format" "d[8] = 9" /D LORD
# The corpus of an index whose own description is damaged cannot be read: an error, nothing else.
python3 -c "d=bytearray(open('good.kix','rb').read()); d[30]^=1; open('bad.kix','wb').write(d)"
if "$k" /V bad.kix >index.out 2>index.err; then echo "an index naming no text answered"; exit 1; fi
grep -q "does not say what its text is" index.err && [ ! -s index.out ] ||
  { echo "an index naming no text: wrong message"; cat index.err; exit 1; }

# Bad uses of /X.
for args in "/X" "/X one.txt many/a.txt" "/X /M:16M one.txt" "/X -" "/X many/nowords.txt" \
  "/X one_txt.kix"; do
  # shellcheck disable=SC2086
  if "$k" $args >x.kix 2>x.err; then echo "KORPIX $args succeeded"; exit 1; fi
  [ "$(wc -l <x.err)" = 1 ] || { echo "KORPIX $args: not one line"; cat x.err; exit 1; }
done
echo "index: all lists as from the text"
