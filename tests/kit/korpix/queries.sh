#!/usr/bin/env bash
# KORPIX's queries against Python's re and the oracle's own matching: word patterns, regular
# expressions, phrases with open slots and a word near, on one chunk and on several (a phrase or
# a near word across a chunk's edge), from a pipe and on one thread; a small text counted by
# hand; and malformed queries.
source "$(dirname "$0")/lib.sh" "$@"

# Word patterns, regular expressions, phrases with open slots and a word near, against the
# oracle's own matching with Python's re, on one chunk and on several (a phrase or a near word
# across a chunk's edge), and a pipe.
check "wildcards" /S "merc*,?ord,Is?a*l" "$kjv" == S "merc*,?ord,Is?a*l" R1,R2,R3 "$kjv"
check "regular expression" /S /O:C,R1 "/(?:[Gg]o|[Ll]o)rd?s?/" "$kjv" == S "/(?:[Gg]o|[Ll]o)rd?s?/" C,R1 "$kjv"
check "phrase" /S /O:L1,R1 "the * of" "$kjv" == S "the * of" L1,R1 "$kjv"
for t in kjv big; do
  f=$work/$t.txt
  check "$t phrases" /S "and ** LORD,in the ?and,of God" "$f" == S "and ** LORD,in the ?and,of God" R1,R2,R3 "$f"
  check "$t near" /S /O:L3,R3 God /NEAR:LORD:4 "$f" == S God L3,R3 "$f" --near=LORD:4
done
check "phrase case-blind, near" /S /I "the l*d" /NEAR:/^isra.*$/:6 "$kjv" == S "the l*d" R1,R2,R3 "$kjv" --fold --near=/^isra.*$/:6
# The other lists of a pattern, a phrase or a word near: collocates, clusters holding a pattern,
# the clusters a phrase makes (the words filling its open places), the density plot; across
# chunks and two files.
check "collocates of a pattern" /C "merc*" "$kjv" == C "merc*" 5 5 "$kjv"
check "collocates of a regular expression, case-blind" /C /I /O:MI /L:2 "/lord|god/" "$kjv" == C "/lord|god/" 2 5 "$kjv" --fold --order=MI
check "clusters holding a pattern" /N:2-3 "?ord" "$kjv" == N 2 3 "?ord" 2 "$kjv"
check "density of patterns" /D "merc*,grace,/^s.*h$/" "$kjv" == D "merc*,grace,/^s.*h$/" 10 "$kjv"
for t in kjv big; do
  f=$work/$t.txt
  check "$t collocates near" /C /L:3 /R:4 God /NEAR:LORD:4 "$f" == C God 3 4 "$f" --near=LORD:4
  check "$t phrase clusters" /N "the * of,in ** of" "$f" == NP "the * of,in ** of" 2 "$f"
  check "$t density near" /D /G:20 "God,LORD" /NEAR:/^is.*/:3 "$f" == D "God,LORD" 20 "$f" --near=/^is.*/:3
done
check "phrase clusters case-blind, every one" /N /I /M:1 "the ?ord" "$kjv" == NP "the ?ord" 1 "$kjv" --fold
check "two files: phrase clusters" /N /M:1 "of * LORD" -- "$work/two/*.txt" == NP "of * LORD" 1 "$work/two/a.txt" "$work/two/b.txt"
check "two files: collocates near" /C LORD /NEAR:God:3 -- "$work/two/*.txt" == C LORD 5 5 "$work/two/a.txt" "$work/two/b.txt" --near=God:3
# From an index: patterns, phrases and a near word are read from its text, with the same lines.
"$k" /X "$work/big.txt" >"$work/big.kix"
from_index() {
  "$k" /T "$@" "$work/big.kix" >"$work/from-index" 2>"$work/index-err" || { echo "$* from the index failed: $(cat "$work/index-err")"; exit 1; }
  "$k" /T "$@" "$work/big.txt" | cmp -s - "$work/from-index" || { echo "$*: the index gives other lines than the text"; exit 1; }
}
from_index /S "merc*"
from_index /C "/^s.*h$/"
from_index /D God /NEAR:LORD:2
from_index /N "the * of"
from_index /N:2 "merc*"
cat "$work/big.txt" | "$k" /T /S "the * of" >"$work/piped"
"$k" /T /S "the * of" "$work/big.txt" | cmp -s - "$work/piped" || { echo "a pipe changes a phrase's hits"; exit 1; }
QUARLEX_THREADS=1 "$k" /T /S "and ** LORD" /NEAR:God:5 "$work/big.txt" >"$work/one"
"$k" /T /S "and ** LORD" /NEAR:God:5 "$work/big.txt" | cmp -s - "$work/one" || { echo "threads change a phrase's hits"; exit 1; }
# Hand-counted: colo*r finds colour and color; ?ouse house, House and house (equal keys keep text order); "the * of" the House
# of, the house of and the land of (and under /I The colour of and The color of too); "in ** of"
# in the land of; house has God near only under /I, in the second sentence.
printf 'The colour of the house. The color of the House of God.\nIn the house of the LORD and in the land of Egypt.\n' >"$work/q.txt"
hits() { "$k" /T /S "$@" "$work/q.txt" | tail -n +2 | cut -f3 | tr '\n' '|'; }
[ "$(hits "colo*r")" = "colour|color|" ] || { echo "colo*r: $(hits "colo*r")"; exit 1; }
[ "$(hits /O:C "?ouse")" = "house|House|house|" ] || { echo "?ouse: $(hits /O:C "?ouse")"; exit 1; }
[ "$(hits /O:C "the * of")" = "the House of|the house of|the land of|" ] || { echo "the * of: $(hits /O:C "the * of")"; exit 1; }
[ "$(hits /I /O:C "the * of")" = "The color of|The colour of|the House of|the house of|the land of|" ] ||
  { echo "the * of /I: $(hits /I /O:C "the * of")"; exit 1; }
[ "$(hits "in ** of")" = "in the land of|" ] || { echo "in ** of: $(hits "in ** of")"; exit 1; }
[ "$(hits /I house /NEAR:God:5)" = "House|" ] || { echo "near: $(hits /I house /NEAR:God:5)"; exit 1; }
# The other lists, hand-counted: the clusters of "the * of" (House and house one word under /I,
# shown as the text spells it most often); colo*r's two hits with "of" 1 left and 3 right of
# them; ?ouse with God within 2 words only in "the House of God".
rows() { "$k" /T "$@" "$work/q.txt" | tail -n +2 | tr '\t\n' ' |'; }
[ "$(rows /N /M:1 "the * of")" = "1 1 3 the House of|1 1 3 the house of|1 1 3 the land of|" ] ||
  { echo "/N the * of: $(rows /N /M:1 "the * of")"; exit 1; }
[ "$(rows /N /I /M:1 "the * of")" = "2 1 3 the house of|1 1 3 the color of|1 1 3 the colour of|1 1 3 the land of|" ] ||
  { echo "/N /I the * of: $(rows /N /I /M:1 "the * of")"; exit 1; }
[ "$(rows /C /O:F "colo*r" | cut -d'|' -f1 | cut -d' ' -f1-4)" = "of 4 1 3" ] || { echo "/C colo*r: $(rows /C /O:F "colo*r")"; exit 1; }
[ "$(rows /D "?ouse" /NEAR:God:2 | cut -d' ' -f1-2)" = "?ouse 1" ] || { echo "/D ?ouse near God: $(rows /D "?ouse" /NEAR:God:2)"; exit 1; }
# House is word 9 of the 24 (a column a word: the text has fewer words than columns).
plot="?ouse $(printf '%9s' '')█"
"$k" /D "?ouse" /NEAR:God:2 "$work/q.txt" | sed 's/ *$//' | grep -qxF "$plot" || { echo "/D ?ouse near God: the bar is not at House"; exit 1; }
"$k" /C "colo*r" "$work/q.txt" | grep -qx "colo\*r matched color 1, colour 1" || { echo "/C colo*r does not name the words it matched"; exit 1; }
# The near word never across a sentence end, on either side: God is near LORD (3 words) only
# in "the LORD our God", and at 4 words in "God; and God" too.
printf 'We praise God. The LORD is good. Great is the LORD our God; and God rules. God. LORD.\n' >"$work/q.txt"
[ "$(hits God /NEAR:LORD:3 | tr -cd '|' | wc -c)" = 1 ] || { echo "near 3: $(hits God /NEAR:LORD:3)"; exit 1; }
[ "$(hits God /NEAR:LORD:4 | tr -cd '|' | wc -c)" = 2 ] || { echo "near 4: $(hits God /NEAR:LORD:4)"; exit 1; }

# Malformed queries: one line naming the pattern, status 2, nothing written.
bad "korpix: /(/: not a regular expression: missing ): (" 2 /S "/(/" "$kjv"
bad "korpix: a.b*: not a word pattern (letters and digits with * and ?)" 2 /S "a.b*" "$kjv"
bad "korpix: * *: a phrase needs at least one word" 2 /S "* *" "$kjv"
bad "korpix: ** of: ** stands between two words of a phrase" 2 /S "** of" "$kjv"
bad "korpix: no search word given" 2 /S "  " "$kjv"
bad "korpix: /NEAR needs a number from 1 to 20" 2 /S mercy /NEAR:God:0 "$kjv"
bad "korpix: house: not in the text" 1 /S house /NEAR:God:5 "$work/q.txt"
bad "korpix: the Lord: not a single word" 2 /C "the Lord" "$kjv"
printf 'mercy\nthe Lord\n' >"$work/phrase.lst"
bad "korpix: $work/phrase.lst: line 2: the Lord: not a single word" 2 /D "@$work/phrase.lst" "$kjv"
bad "korpix: give /N one word or phrases, not both" 2 /N "the * of,mercy" "$kjv"
bad "korpix: a phrase sets the length of its clusters: give /N without n" 2 /N:3 "the * of" "$kjv"
bad "korpix: /SPAN takes a plain word, without a pattern or /NEAR" 2 /C /SPAN "merc*" "$kjv"
bad "korpix: /NEAR goes with /S, /C and /D" 2 /N:2 mercy /NEAR:God:2 "$kjv"
bad "korpix: merc*: not in the text" 1 /C "merc*" "$work/q.txt"
printf 'mercy\na.b*\n' >"$work/bad.lst"
bad "korpix: $work/bad.lst: line 2: a.b*: not a word pattern (letters and digits with * and ?)" 2 /S "@$work/bad.lst" "$kjv"
echo "korpix's queries agree with the oracle"
