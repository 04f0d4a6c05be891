#!/usr/bin/env bash
# KORPIX against independent computations in Python (oracle.py) on the King James slice, on a
# text of several chunks read by several threads (what a chunk boundary cuts must still count),
# on two files read as one corpus, and case-blind; then a hand-worked fixture whose figures are
# worked out below, and the bad inputs.
source "$(dirname "$0")/lib.sh" "$@"

for t in kjv big; do
  f=$work/$t.txt
  check "$t vocabulary" /V "$f" == V "$f"
  check "$t collocates" /C mercy "$f" == C mercy 5 5 "$f"
  check "$t collocates 3/2" /C /L:3 /R:2 LORD "$f" == C LORD 3 2 "$f"
  check "$t collocates span-adjusted" /C /SPAN /L:4 /R:3 LORD "$f" == C LORD 4 3 "$f" --span
  check "$t clusters" /N:2-3 "$f" == N 2 3 - 2 "$f"
  check "$t clusters holding" /N:4 /M:1 Israel "$f" == N 4 4 Israel 1 "$f"
  check "$t density" /D LORD,mercy,Egypt /G:7 "$f" == D LORD,mercy,Egypt 7 "$f"
done
check "collocates case-blind" /C /I the "$kjv" == C the 5 5 "$kjv" --fold
check "clusters of 5" /N:5 "$kjv" == N 5 5 - 2 "$kjv"
check "concordance" /S mercy,LORD "$kjv" == S mercy,LORD R1,R2,R3 "$kjv"
check "concordance left keys" /S /O:L2,L1 mercy,LORD,Egypt "$work/big.txt" == S mercy,LORD,Egypt L2,L1 "$work/big.txt"
check "concordance keys" /S /O:L1,C,R2 /I lord,god "$kjv" == S lord,god L1,C,R2 "$kjv" --fold
# Every key alone, so that each one decides the order somewhere.
for key in C L1 L2 L3 L4 L5 R1 R2 R3 R4 R5; do
  check "concordance key $key" /S /O:$key /I lord,god,mercy "$kjv" == S lord,god,mercy $key "$kjv" --fold
done
check "keywords" /K "$work/two/a.txt" "$work/two/b.txt" == K 0.05 LL 1 "$work/two/a.txt" "$work/two/b.txt"
check "keywords, every word" /K /P:1 "$work/two/a.txt" "$work/two/b.txt" == K 1 LL 1 "$work/two/a.txt" "$work/two/b.txt"
"$build/libexec/quarlex/rankix" /F "$work/two/b.txt" >"$work/b.frq"
check "keywords against a frequency list" /K "$work/two/a.txt" "$work/b.frq" == K 0.05 LL 1 "$work/two/a.txt" "$work/b.frq"
check "two files: collocates" /C LORD -- "$work/two/*.txt" == C LORD 5 5 "$work/two/a.txt" "$work/two/b.txt"
check "two files: collocates span-adjusted" /C /SPAN LORD -- "$work/two/*.txt" == C LORD 5 5 "$work/two/a.txt" "$work/two/b.txt" --span
# A chunk of a few words between two of 4 MiB (a line that fills a chunk, a short line, a line
# that would make the next chunk overflow): the spans reach across both of its edges.
python3 - "$work/tiny.txt" <<'PY'
import sys
chunk = 4 << 20
def filler(size, tail):
    words = "".join("w%d " % (i % 997) for i in range(size // 4))
    return (words[: size - len(tail) - 1] + tail + "\n").encode()
a = filler(chunk - 10, " holy x holy")  # chunks of 4194294, 19 and 4194294 bytes
b = b"holy y holy z holy\n"
c = ("holy q holy " + filler(chunk - 22, "").decode()).encode()
open(sys.argv[1], "wb").write(a + b + c)
PY
check "a chunk of a few words: collocates span-adjusted" /C /SPAN /L:4 /R:3 holy "$work/tiny.txt" == C holy 4 3 "$work/tiny.txt" --span
check "a chunk of a few words: collocates" /C /L:4 /R:3 holy "$work/tiny.txt" == C holy 4 3 "$work/tiny.txt"
# A frequent node in wide windows: nearly every window overlaps another.
check "collocates span-adjusted, wide" /C /SPAN /L:20 /R:20 /O:MI the "$kjv" == C the 20 20 "$kjv" --span --order=MI
check "two files: clusters" /N:2 -- "$work/two/*.txt" == N 2 2 - 2 "$work/two/a.txt" "$work/two/b.txt"
check "two files: concordance" /S Egypt -- "$work/two/*.txt" == S Egypt R1,R2,R3 "$work/two/a.txt" "$work/two/b.txt"
check "two files: density" /D LORD -- "$work/two/*.txt" == D LORD 10 "$work/two/a.txt" "$work/two/b.txt"
check "two files: density, a part a file" /D /G:F LORD,God -- "$work/two/*.txt" == D LORD,God 0 "$work/two/a.txt" "$work/two/b.txt"
check "two files: word list" /V /W /G:7 -- "$work/two/*.txt" == W 7 "$work/two/a.txt" "$work/two/b.txt"
check "two files: word list folded, a part a file" /V /W /I /G:F -- "$work/two/*.txt" == W 0 "$work/two/a.txt" "$work/two/b.txt" --fold
check "word list" /V /W "$work/big.txt" == W 10 "$work/big.txt"
# Files of very different sizes, an empty one, and more files than parts: no part, and no
# column of the plot, holds words of two files.
mkdir "$work/uneven"
head -n 1300 "$kjv" >"$work/uneven/a.txt"
: >"$work/uneven/b.txt"
sed -n 1301,1310p "$kjv" >"$work/uneven/c.txt"
tail -n +1311 "$kjv" >"$work/uneven/d.txt"
uneven=("$work/uneven/a.txt" "$work/uneven/b.txt" "$work/uneven/c.txt" "$work/uneven/d.txt")
check "uneven files: density" /D LORD,God,the /G:7 -- "$work/uneven/*.txt" == D LORD,God,the 7 "${uneven[@]}"
check "uneven files: word list" /V /W /G:5 -- "$work/uneven/*.txt" == W 5 "${uneven[@]}"
check "more files than parts: density" /D LORD,the /G:2 -- "$work/uneven/*.txt" == D LORD,the 2 "${uneven[@]}"
check "more files than parts: word list" /V /W /G:2 -- "$work/uneven/*.txt" == W 2 "${uneven[@]}"
"$k" /D LORD,the -- "$work/uneven/*.txt" | grep -v "^  " | sed -n "3,4p" >"$work/got"
python3 "$here/oracle.py" DP LORD,the "${uneven[@]}" >"$work/want"
diff "$work/got" "$work/want" || { echo "uneven files: density bars differ from the oracle"; exit 1; }
mkdir "$work/many"
for i in $(seq 75); do sed -n "${i}p" "$kjv" >"$work/many/$(printf 'f%03d' "$i").txt"; done
"$k" /D the -- "$work/many/*.txt" | grep -v "^  " | sed -n "3p" >"$work/got"
python3 "$here/oracle.py" DP the "$work"/many/*.txt >"$work/want"
diff "$work/got" "$work/want" || { echo "75 files: density bars differ from the oracle"; exit 1; }
check "two files: vocabulary" /V -- "$work/two/*.txt" == V "$work/two/a.txt" "$work/two/b.txt"

# The same words in UTF-8 and in code page 437 bytes (caf\x82 is café), CR LF line ends, accents
# and Greek, case folded and not.
printf 'Caf\xc3\xa9 caf\x82 na\xc3\xafve. \xc3\x89T\xc3\x89 \xc3\xa9t\xc3\xa9 don'"'"'t\r\n\xce\xbb\xcf\x8c\xce\xb3\xce\xbf\xcf\x82 well-known caf\xc3\xa9 na\xc3\xafve. Caf\x82 caf\xc3\xa9\n' >"$work/edge.txt"
check "edge vocabulary" /V "$work/edge.txt" == V "$work/edge.txt"
check "edge vocabulary folded" /V /I "$work/edge.txt" == V "$work/edge.txt" --fold
check "edge clusters" /N:2 /M:1 "$work/edge.txt" == N 2 2 - 1 "$work/edge.txt"
check "edge collocates folded" /C /I café "$work/edge.txt" == C café 5 5 "$work/edge.txt" --fold
check "edge concordance" /S café "$work/edge.txt" == S café R1,R2,R3 "$work/edge.txt"
# Sentence ends after curly and angled closing quotes and brackets, and abbreviations in the
# text, which end none: clusters stop at each sentence end.
python3 -c 'print(
    "He said \u201cGo home.\u201d Then he left. She wrote \u2018No more.\u2019 And so on.\n"
    "It ended.\u00bb Next one (quite so.) Ask Mr. Smith and Dr. Jones, e.g. twice.\n"
    "Was it?\u201d They ran!\u2019 Away we go. Mrs. Brown saw St. Paul, viz. here.\n"
    "Stop.\u201d\u00bb Go on. See Fig. 3 and pp. 4 and No. 5 today.")' >"$work/ends.txt"
check "sentence ends: clusters" /N:2-3 /M:1 "$work/ends.txt" == N 2 3 - 1 "$work/ends.txt"
"$k" /N:2 /M:1 /T "$work/ends.txt" | cut -f4 >"$work/got"
for c in "Mr Smith" "Dr Jones" "g twice" "Mrs Brown" "St Paul" "Fig 3" "No 5"; do
  grep -qx "$c" "$work/got" || { echo "an abbreviation ends a sentence: no cluster '$c'"; exit 1; }
done
for c in "home Then" "more And" "ended Next" "it They" "ran Away" "Stop Go"; do
  ! grep -qx "$c" "$work/got" || { echo "cluster '$c' crosses a sentence end"; exit 1; }
done

# The plot's bars: each column's hits against the word's busiest column, in four shades.
"$k" /D LORD,mercy,Egypt "$kjv" | grep -v "^  " | sed -n "3,5p" >"$work/got"
python3 "$here/oracle.py" DP LORD,mercy,Egypt "$kjv" >"$work/want"
diff "$work/got" "$work/want" || { echo "density bars differ from the oracle"; exit 1; }
# Standard input, a pipe read in pieces rather than a mapped file, gives the same lists.
for args in "/C LORD" "/N:2-3" "/V" "/V /W" "/S Egypt" "/D LORD"; do
  cat "$work/big.txt" | "$k" /T $args >"$work/piped"
  "$k" /T $args "$work/big.txt" | cmp -s - "$work/piped" || { echo "$args: a pipe changes the list"; exit 1; }
done
# One thread and many give the same lists.
for args in "/C LORD" "/C /SPAN LORD" "/N:2-3" "/V" "/V /W" "/D LORD,God"; do
  QUARLEX_THREADS=1 "$k" /T $args "$work/big.txt" >"$work/one"
  "$k" /T $args "$work/big.txt" | cmp -s - "$work/one" || { echo "$args: threads change the list"; exit 1; }
done

# Hand-worked: 18 words, 4 sentences.
printf 'The cat sat. The cat ran! A dog sat on the mat.\nThe dog saw the big cat.\n' >"$work/hand.txt"
# Collocates of cat, window 1 and 1: "The" twice at L1 (fn 3, fc 3, N 18): E = 3*3/18 = 0.5,
# MI = log2(2/0.5) = 2, t = (2-0.5)/sqrt(2) = 1.0607, logDice = 14 + log2(4/6) = 13.4150,
# LL over the table 2 1 1 14 = 2*(2ln(2/.5) + 1ln(1/2.5) + 1ln(1/2.5) + 14ln(14/12.5)) = 5.0532.
"$k" /C /T /L:1 /R:1 cat "$work/hand.txt" | awk -F'\t' '$1 == "The"' >"$work/got"
printf 'The\t2\t2\t0\t3\t1\t2\t1.0607\t5.0532\t13.4150\n' >"$work/want"
python3 "$here/same.py" --places 4 "$work/got" "$work/want" || { echo "hand-worked collocate"; exit 1; }
check "hand collocates" /C /L:1 /R:1 cat "$work/hand.txt" == C cat 1 1 "$work/hand.txt"
# Span-adjusted (Evert 2008): in "holy holy holy is the lord holy" the windows of 2 and 2 around
# the four holy overlap; their union is the first six tokens, each counted once: R1 = 6, holy 3
# of them (O), f(holy) 4, N 7. The table 3 3 / 1 0 has no negative cell (today's form would have
# f(node) - O = 4 - 6). The scores from the published formulas, worked here:
printf 'holy holy holy is the lord holy\n' >"$work/holy.txt"
python3 - >"$work/want" <<'PY'
from math import log, log2, sqrt
O, R1, f1, C1, N = 3, 6, 4, 4, 7
E = R1 * C1 / N                      # Evert's E = k f1 f2 / N with the span's tokens as R1
cells = [O, R1 - O, C1 - O, N - R1 - C1 + O]
exp = [R1 * C1 / N, R1 * (N - C1) / N, (N - R1) * C1 / N, (N - R1) * (N - C1) / N]
G2 = 2 * sum(o * log(o / e) for o, e in zip(cells, exp) if o > 0)
print("holy\t3\t1\t2\t4\t1\t%.4f\t%.4f\t%.4f\t%.4f" % (log2(O / E), (O - E) / sqrt(O), G2,
                                                   14 + log2(2 * O / (f1 + C1))))
PY
"$k" /C /T /SPAN /L:2 /R:2 holy "$work/holy.txt" | awk -F'\t' '$1 == "holy"' >"$work/got"
python3 "$here/same.py" --places 4 "$work/got" "$work/want" || { echo "hand-worked span-adjusted collocate"; exit 1; }
"$k" /C /SPAN /L:2 /R:2 holy "$work/holy.txt" | head -2 | grep -q "span-adjusted, 6 tokens in the spans" ||
  { echo "the title does not give the span's tokens"; exit 1; }
for w in "1 1" "5 5" "0 3"; do
  set -- $w
  check "hand collocates span-adjusted $1/$2" /C /SPAN /L:$1 /R:$2 cat "$work/hand.txt" == C cat $1 $2 "$work/hand.txt" --span
  check "holy span-adjusted $1/$2" /C /SPAN /L:$1 /R:$2 holy "$work/holy.txt" == C holy $1 $2 "$work/holy.txt" --span
done
# Clusters never cross a sentence end: "sat The" and "ran A" are not clusters.
"$k" /N:2 /M:1 /T "$work/hand.txt" | cut -f4 >"$work/got"
grep -qx 'The cat' "$work/got" && ! grep -qx 'sat The' "$work/got" && ! grep -qx 'ran A' "$work/got" ||
  { echo "clusters cross a sentence end"; cat "$work/got"; exit 1; }
# Vocabulary: 18 tokens, 11 types ("The" and "the" differ), 6 hapax; case-blind 10 types.
"$k" /V /T "$work/hand.txt" | grep -qx "$(printf 'types\t11')" || { echo "hand types"; exit 1; }
"$k" /V /T "$work/hand.txt" | grep -qx "$(printf 'hapax legomena\t6')" || { echo "hand hapax"; exit 1; }
"$k" /V /T /I "$work/hand.txt" | grep -qx "$(printf 'types\t10')" || { echo "hand folded types"; exit 1; }
# Keywords: "cat" 3 of 18 against 1 of 18 in the reference: LL = 2*(3ln(3/2) + 1ln(1/2)) =
# 1.0465, %DIFF = 200, Log Ratio = log2(3) = 1.5850.
printf 'A dog and a cat and a bird sat on a mat by the door of the house.\n' >"$work/ref.txt"
"$k" /K /T /P:1 "$work/hand.txt" "$work/ref.txt" | awk -F'\t' '$1 == "cat"' >"$work/got"
printf 'cat\t+\t3\t1\t1\t1.0465\t0.3063\t200\t1.5850\n' >"$work/want"
python3 "$here/same.py" --places 4 "$work/got" "$work/want" || { echo "hand-worked keyword"; exit 1; }
check "hand keywords" /K /P:1 "$work/hand.txt" "$work/ref.txt" == K 1 LL 1 "$work/hand.txt" "$work/ref.txt"
# Density of cat in 2 parts of 9 words: 2 and 1, mean 1.5, sd 0.5, D = 1 - (0.5/1.5)/1 = 0.6667;
# DP = (|2/3 - 1/2| + |1/3 - 1/2|) / 2 = 0.1667.
"$k" /D /T /G:2 cat "$work/hand.txt" | tail -1 >"$work/got"
printf 'cat\t3\t166.6667\t1\t2\t2\t0.6667\t0.1667\n' >"$work/want"
python3 "$here/same.py" --places 4 "$work/got" "$work/want" || { echo "hand-worked density"; exit 1; }
# A word in one part alone has D 0 and one spread as the parts are has DP 0, printed so: never
# "-0.000" from rounding below zero (Eden: 6 hits, all in one part of the slice).
"$k" /D Eden,the "$kjv" | grep -q -e '-0\.000' && { echo "density: a D or DP of -0.000"; exit 1; }
# Files of 6, 3 and 1 words in 4 parts: shares 2.4, 1.2 and 0.4 give 2, 1 and 1 parts, of 3, 3,
# 3 and 1 words ([x a b] [x c d] [x y z] [w]). x: 1, 1, 1, 0 a part; relative frequencies 1/3,
# 1/3, 1/3, 0, mean 1/4, sd 0.1443, D = 1 - (0.1443 / 0.25) / sqrt(3) = 0.6667; DP = (3 |1/3 -
# 3/10| + |0 - 1/10|) / 2 = 0.1. c: only in part 2 (3 words of 10): D 0, DP = (|1 - 0.3| + 0.3 +
# 0.3 + 0.1) / 2 = 0.7 (parts cut across the files would put c in a part of 2 words: DP 0.8).
mkdir "$work/hd"
printf 'x a b x c d\n' >"$work/hd/1.txt"
printf 'x y z\n' >"$work/hd/2.txt"
printf 'w\n' >"$work/hd/3.txt"
"$k" /D /T /G:4 x,c -- "$work/hd/*.txt" | tail -2 >"$work/got"
printf 'x\t3\t300\t2\t3\t4\t0.6667\t0.1\nc\t1\t100\t1\t1\t4\t0\t0.7\n' >"$work/want"
python3 "$here/same.py" --places 4 "$work/got" "$work/want" || { echo "hand-worked density of three files"; exit 1; }
"$k" /V /W /T /G:4 -- "$work/hd/*.txt" | grep -P '^(x|c)\t' >"$work/got"
printf 'x\t3\t300\t2\t3\t4\t0.1\nc\t1\t100\t1\t1\t4\t0.7\n' >"$work/want"
python3 "$here/same.py" --places 4 "$work/got" "$work/want" || { echo "hand-worked word list of three files"; exit 1; }

# Every score order of the collocates and keywords, ties between equal scores by the word.
for order in MI T DICE F; do
  check "collocates by $order" /C /O:$order LORD "$kjv" == C LORD 5 5 "$kjv" --order=$order
done
for order in LL DIFF LR F; do
  check "keywords by $order" /K /P:1 /O:$order "$work/two/a.txt" "$work/two/b.txt" == K 1 $order 1 "$work/two/a.txt" "$work/two/b.txt"
done
check "keywords, least 3" /K /M:3 "$work/two/a.txt" "$work/two/b.txt" == K 0.05 LL 3 "$work/two/a.txt" "$work/two/b.txt"
# Words with the same share in both (2 of 8 and 1 of 4: LL 0, p 1) are kept by /P:1, as "=".
printf 'a a b c d e f g\n' >"$work/same1.txt"
printf 'a x y z\n' >"$work/same2.txt"
"$k" /K /T /P:1 "$work/same1.txt" "$work/same2.txt" | awk -F'\t' '$1 == "a"' >"$work/got"
printf 'a\t=\t2\t1\t1\t0\t1\t0\t0\n' >"$work/want"
python3 "$here/same.py" --places 4 "$work/got" "$work/want" || { echo "equal share dropped"; exit 1; }
check "keywords, equal shares" /K /P:1 "$work/same1.txt" "$work/same2.txt" == K 1 LL 1 "$work/same1.txt" "$work/same2.txt"

# Case folding under /I is Unicode's full folding (final sigma, sharp s), and each folded word
# is shown as the text spells it most often.
python3 -c 'print(
    "\u03bb\u03cc\u03b3\u03bf\u03c2 \u039b\u038c\u0393\u039f\u03a3 \u03bb\u03cc\u03b3\u03bf\u03c2 \u03b8\u03b5\u03bf\u03c2.\n"
    "STRASSE stra\u00dfe Stra\u00dfe stra\u00dfe und Weg. Der Weg und STRASSE stra\u00dfe.\n"
    "The LORD the Lord THE lord the LORD.")' >"$work/fold.txt"
check "folded vocabulary" /V /I "$work/fold.txt" == V "$work/fold.txt" --fold
check "folded clusters" /N:2 /M:1 /I "$work/fold.txt" == N 2 2 - 1 "$work/fold.txt" --fold
check "folded collocates" /C /I /O:F strasse "$work/fold.txt" == C strasse 5 5 "$work/fold.txt" --fold --order=F
check "folded keywords" /K /I /P:1 "$work/fold.txt" "$work/edge.txt" == K 1 LL 1 "$work/fold.txt" "$work/edge.txt" --fold
"$k" /N:2 /M:1 /I /T "$work/fold.txt" | cut -f4 >"$work/got"
grep -qx "$(printf '\u03bb\u03cc\u03b3\u03bf\u03c2 \u03bb\u03cc\u03b3\u03bf\u03c2')" "$work/got" &&
  grep -qx "$(printf "stra\u00dfe und")" "$work/got" && grep -qx "the LORD" "$work/got" ||
  { echo "folded words not shown in their most frequent spelling"; cat "$work/got"; exit 1; }

# Search words as the text is read: a list in code page 437 with a byte-order mark, a word
# given in code page 437 bytes.
printf '\xef\xbb\xbfcaf\x82\r\n; a comment\r\nna\xc3\xafve\r\n' >"$work/cp.lst"
check "a list in code page 437" /S "@$work/cp.lst" "$work/edge.txt" == S café,naïve R1,R2,R3 "$work/edge.txt"
"$k" /D /T "$(printf 'caf\x82')" "$work/edge.txt" | tail -1 | cut -f1,2 >"$work/got"
printf 'caf\xc3\xa9\t3\n' | cmp -s - "$work/got" || { echo "a code page 437 word"; cat "$work/got"; exit 1; }

# A reference is a frequency list by its whole form.
printf '  12  the\n   3  cat\n' >"$work/list.frq"
check "keywords against a list" /K /P:1 "$work/hand.txt" "$work/list.frq" == K 1 LL 1 "$work/hand.txt" "$work/list.frq"
printf 'THE LIST\n  12  the\n   3  cat\n   2  dog\n' >"$work/badhead.frq"
printf 'It was 12  o clock and\n   3  cat\nthe dog barked at night\n' >"$work/textual.txt"
check "a text with a list-like line" /K /P:1 "$work/hand.txt" "$work/textual.txt" == K 1 LL 1 "$work/hand.txt" "$work/textual.txt"

# Bad input: one line on standard error, a non-zero status, nothing on standard output.
: >"$work/empty.txt"
printf '; nothing here\n\n' >"$work/none.lst"
printf '... -- !!\n' >"$work/nowords.txt"
bad "korpix: Zebulunite: not in the text" 1 /C Zebulunite "$kjv"
bad "korpix: $work/empty.txt: the text has no words" 1 /V "$work/empty.txt"
bad "korpix: $work/nowords.txt: the text has no words" 1 /N "$work/nowords.txt"
bad "korpix: /L needs a number from 0 to 20" 2 /C /L:21 mercy "$kjv"
bad "korpix: the window must hold at least one word" 2 /C /L:0 /R:0 mercy "$kjv"
bad "korpix: /SPAN goes with /C" 2 /N /SPAN "$kjv"
bad "korpix: /W goes with /V" 2 /D /W mercy "$kjv"
bad "korpix: $work/hand.txt: the text has 18 words, fewer than the 20 parts of /G" 1 /V /W /G:20 "$work/hand.txt"
bad "korpix: /N needs a number from 2 to 5" 2 /N:6 "$kjv"
bad "korpix: /G needs a number from 2 to 1000" 2 /D /G:1 mercy "$kjv"
bad "korpix: $work/hand.txt: the text has 18 words, fewer than the 20 parts of /G" 1 /D /G:20 cat "$work/hand.txt"
bad "korpix: $work/nowords.txt: the reference has no words" 1 /K "$kjv" "$work/nowords.txt"
bad "korpix: $work/none.lst: the list names no words" 1 /D "@$work/none.lst" "$kjv"
bad "korpix: $work/gone.txt: file not found" 1 /V -- "$work/gone.txt"
bad "korpix: give one of /S, /C, /N, /K, /D and /V" 2 /C /N mercy "$kjv"
bad "korpix: the Lord: not a single word" 2 /C "the Lord" "$kjv"
bad "korpix: $work/badhead.frq: line 1 is not a line of a frequency list" 1 /K "$kjv" "$work/badhead.frq"
printf 'mercy\nthe Lord\n' >"$work/two.lst"
bad "korpix: $work/two.lst: line 2: the Lord: not a single word" 2 /D "@$work/two.lst" "$kjv"
# Standard input that is also the output is refused before anything is written.
cp "$work/hand.txt" "$work/self.txt"
set +e
"$k" /S cat <"$work/self.txt" >>"$work/self.txt" 2>"$work/err"; rc=$?
set -e
[ $rc = 1 ] && grep -qx 'korpix: standard input: input file is output file' "$work/err" &&
  cmp -s "$work/self.txt" "$work/hand.txt" || { echo "standard input as output: status $rc"; exit 1; }
set +e
"$k" /V "$kjv" >/dev/full 2>"$work/err"; rc=$?
set -e
[ $rc = 1 ] && grep -qx 'korpix: standard output: write error: no space left on device' "$work/err" ||
  { echo "full disk: status $rc"; exit 1; }
[ "$("$k" QX | wc -l)" = 1 ] && "$k" QX | grep -q '^KORPIX '
wide=$("$k" --help | awk 'length > 79')
[ -z "$wide" ] || { echo "korpix --help is wider than 79 columns: $wide"; exit 1; }
echo "korpix agrees with the oracle"
