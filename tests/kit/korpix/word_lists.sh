#!/usr/bin/env bash
# KORPIX's lemma and stop lists: every list made with them against the oracle (which maps forms
# to headwords and leaves stop words out as it reads the words), on one text and on two files; a
# small text counted by hand; the shipped stop list; the index, which reads the text for them;
# and malformed lists.
source "$(dirname "$0")/lib.sh" "$@"

printf '; forms of a few verbs\nbe -> am, are, is, was, were, been, being\nsay\tsaid, saith,says\ngo -> went, goeth, gone\n' >"$work/lemmas.txt"
printf 'the\nand\nof\n; a comment\nunto\n' >"$work/stop.txt"
L=--lemma=$work/lemmas.txt S=--stop=$work/stop.txt
check "collocates of a headword" /C be "/LEMMA:$work/lemmas.txt" "$kjv" == C be 5 5 "$kjv" "$L"
check "collocates without stop words" /C /I /O:MI LORD "/STOP:$work/stop.txt" "$kjv" == C LORD 5 5 "$kjv" --fold --order=MI "$S"
check "clusters of lemmas without stop words" /N:2-3 "/LEMMA:$work/lemmas.txt" "/STOP:$work/stop.txt" "$kjv" == N 2 3 - 2 "$kjv" "$L" "$S"
check "clusters holding a headword" /N:3 say "/LEMMA:$work/lemmas.txt" "$kjv" == N 3 3 say 2 "$kjv" "$L"
check "density of headwords" /D be,go "/LEMMA:$work/lemmas.txt" "$kjv" == D be,go 10 "$kjv" "$L"
check "vocabulary without stop words" /V /I "/STOP:$work/stop.txt" "$kjv" == V "$kjv" --fold "$S"
check "vocabulary of lemmas" /V "/LEMMA:$work/lemmas.txt" "$kjv" == V "$kjv" "$L"
check "two files: keywords of lemmas without stop words" /K /P:1 "/LEMMA:$work/lemmas.txt" "/STOP:$work/stop.txt" "$work/two/a.txt" "$work/two/b.txt" == K 1 LL 1 "$work/two/a.txt" "$work/two/b.txt" "$L" "$S"
check "concordance of a headword" /S /O:C,R1 be "/LEMMA:$work/lemmas.txt" "$kjv" == S be C,R1 "$kjv" "$L"

# By hand: was, is and be are be; the stop list leaves "the" out of the lists, not out of the
# windows ("house" stays 2 words right of "was" in "was the house").
printf 'It was the house. It is the house. To be the house.\n' >"$work/h.txt"
rows() { "$k" /T "$@" "$work/h.txt" | tail -n +2 | tr '\t\n' ' |'; }
[ "$(rows /D be "/LEMMA:$work/lemmas.txt" | cut -d' ' -f1-2)" = "be 3" ] || { echo "/D be: $(rows /D be "/LEMMA:$work/lemmas.txt")"; exit 1; }
[ "$(rows /C /O:F /R:2 /L:0 be "/LEMMA:$work/lemmas.txt" "/STOP:$work/stop.txt" | cut -d' ' -f1-4)" = "house 3 0 3" ] ||
  { echo "/C be /STOP: $(rows /C /O:F /R:2 /L:0 be "/LEMMA:$work/lemmas.txt" "/STOP:$work/stop.txt")"; exit 1; }
[ "$(rows /V "/STOP:$work/stop.txt" | head -c 30)" = "tokens 9|types 6|type/token ra" ] || { echo "/V /STOP: $(rows /V "/STOP:$work/stop.txt")"; exit 1; }
[ "$(rows /N:2 /M:1 /I "/STOP:$work/stop.txt")" = "1 1 2 It is|1 1 2 It was|1 1 2 To be|" ] ||
  { echo "/N:2 /STOP: $(rows /N:2 /M:1 /I "/STOP:$work/stop.txt")"; exit 1; }
[ "$("$k" /T /S /O:C be "/LEMMA:$work/lemmas.txt" "$work/h.txt" | tail -n +2 | cut -f3 | tr '\n' '|')" = "be|is|was|" ] ||
  { echo "/S be /LEMMA finds other hits"; exit 1; }
# The stop list that comes with QUARLEX reads as a list.
stops=$build/share/quarlex/STOPWORD.TXT
[ "$(rows /V /I "/STOP:$stops" | head -c 19)" = "tokens 3|types 1|ty" ] || { echo "/V /STOP:STOPWORD.TXT: $(rows /V /I "/STOP:$stops")"; exit 1; }

# From an index: lemmas, and the vocabulary without stop words, are read from the text.
"$k" /X "$kjv" >"$work/kjv.kix"
for args in "/C be /LEMMA:$work/lemmas.txt" "/V /STOP:$work/stop.txt" "/N:2 /STOP:$work/stop.txt" "/K /LEMMA:$work/lemmas.txt"; do
  ref=(); [ "${args:0:2}" = /K ] && ref=("$work/two/a.txt")
  "$k" /T $args "$work/kjv.kix" "${ref[@]}" >"$work/from-index" 2>"$work/err" || { echo "$args from the index failed: $(cat "$work/err")"; exit 1; }
  "$k" /T $args "$kjv" "${ref[@]}" | cmp -s - "$work/from-index" || { echo "$args: the index gives other lines than the text"; exit 1; }
done

# Malformed lists: one line naming the list's line, status 2, nothing written.
printf 'be -> am, is\ngo went gone\n' >"$work/bad1.txt"
bad "korpix: $work/bad1.txt: line 2: go went gone: not a headword and its forms (be -> am, are, is)" 2 /V "/LEMMA:$work/bad1.txt" "$kjv"
printf 'be -> am, is\ngo -> went, , gone\n' >"$work/bad2.txt"
bad "korpix: $work/bad2.txt: line 2: go -> went, , gone: not a headword and its forms (be -> am, are, is)" 2 /V "/LEMMA:$work/bad2.txt" "$kjv"
printf 'be -> am, is\nexist -> is\n' >"$work/bad3.txt"
bad "korpix: $work/bad3.txt: line 2: is: a form of be already" 2 /C be "/LEMMA:$work/bad3.txt" "$kjv"
printf 'the\nthe Lord\n' >"$work/bad4.txt"
bad "korpix: $work/bad4.txt: line 2: the Lord: not a single word" 2 /N:2 "/STOP:$work/bad4.txt" "$kjv"
bad "korpix: /STOP goes with /V, /N, /C and /K" 2 /S mercy "/STOP:$work/stop.txt" "$kjv"
bad "korpix: /LEMMA needs a list: /LEMMA:list" 2 /V /LEMMA "$kjv"
echo "korpix's lemma and stop lists agree with the oracle"
