#!/usr/bin/env bash
# Words of scripts written without blanks (Chinese, Japanese, Thai) are the words ICU's own
# word break iterator finds in the same text, called here from Python (PyICU), not through the
# kit: RANKIX /F lists them, NUMBRA and KORPIX count them, FILTRA C1.TBL writes them, and a
# words-only concordance finds each as often as RANKIX counts it; from a file and from a pipe,
# on a text long enough to pass the stretches the kit hands ICU and on one run of characters
# longer than a stretch. Arguments: BUILD_DIR SOURCE_DIR.
set -u
build=$(cd "$1" && pwd)
K=$build/libexec/quarlex
py=
for p in python3 /usr/bin/python3; do
  "$p" -c 'import icu' 2>/dev/null && { py=$p; break; }
done
[ -n "$py" ] || { echo "segmentation: no Python with PyICU (python3-icu); skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Sentences in three scripts, with Latin words and numbers among them, then many of them in a
# shuffled order (1.5 MB), as UTF-8.
"$py" - <<'PY'
import random
lines = [
    "我们今天去北京大学学习中文。图书馆里有很多书，学生们都在认真地读书。",
    "中华人民共和国成立于1949年，首都是北京。长江是中国最长的河流。",
    "他说：“明天的天气会很好，我们一起去公园散步吧！”",
    "これは日本語の文章です。東京タワーは高いです。私は毎朝コーヒーを飲みます。",
    "ひらがなとカタカナと漢字を混ぜて書きます。ラーメンが大好きです。",
    "ภาษาไทยเป็นภาษาที่สวยงาม ฉันชอบกินข้าวผัดกับน้ำปลา",
    "Hello world 2024, QUARLEX reads 中文 and 日本語 too.",
]
open("SMALL.TXT", "w", encoding="utf-8").write("\n".join(lines) + "\n")
r = random.Random(3)
with open("BIG.TXT", "w", encoding="utf-8") as f:
    size = 0
    while size < 1500000:
        # Joined by a blank: ICU joins "too.ภาษา" across a full stop, the kit's rule never.
        line = " ".join(r.sample(lines, 3)) + ("\n" if r.random() < 0.5 else " ")
        f.write(line)
        size += len(line.encode())
# One run of Han characters longer than the 64 KB the kit hands ICU at a time.
run = "".join(r.choice(["北京大学", "学习中文", "图书馆", "学生们", "认真地", "读书"])
              for _ in range(9000))
open("LONGRUN.TXT", "w", encoding="utf-8").write(run + "\n")
PY
# ICU's words of a file, one a line, in order.
cat >icu_words.py <<'PY'
import icu, sys
text = open(sys.argv[1], encoding="utf-8").read()
it = icu.BreakIterator.createWordInstance(icu.Locale(""))
it.setText(text)
start, out = 0, []
for end in it:
    if it.getRuleStatus() >= 100:
        out.append(text[start:end])
    start = end
sys.stdout.write("".join(w + "\n" for w in out))
PY
for f in SMALL.TXT BIG.TXT LONGRUN.TXT; do
  "$py" icu_words.py "$f" >icu.txt
  n=$(wc -l <icu.txt)
  freq=$(sort icu.txt | uniq -c | awk '{print $1, $2}' | sort -k2)
  same_text() { [ "$2" = "$3" ] || fail "$1 ($f): $(diff <(printf '%s\n' "$3") <(printf '%s\n' "$2") | head -5)"; }
  same_text "RANKIX /F" "$("$K/rankix" /F "$f" | awk '{print $1, $2}' | sort -k2)" "$freq"
  same_text "RANKIX /F from a pipe" "$("$K/rankix" /F <"$f" | awk '{print $1, $2}' | sort -k2)" "$freq"
  same_text "NUMBRA words" "$("$K/numbra" /A "$f" | awk '/Words:/ {print $2}')" "$n"
  same_text "KORPIX tokens" "$("$K/korpix" /V "$f" | awk '$1 == "tokens" {print $2}')" "$n"
  same_text "FILTRA C1.TBL" "$("$K/filtra" C1.TBL <"$f")" "$(cat icu.txt)"
  "$K/filtra" C1.TBL <"$f" | "$K/filtra" C2.TBL >WORDS.TBL
  same_text "a words-only concordance" \
    "$("$K/filtra" /K/E/O WORDS.TBL <"$f" | awk '{n[$1]++} END {for (w in n) print n[w], w}' | sort -k2)" \
    "$freq"
done
# The spaced text around them keeps its words, and --help says which ICU the words come from.
"$K/rankix" --help | grep -q "ICU $("$py" -c 'import icu; print(icu.ICU_VERSION)')" ||
  fail "rankix --help does not name the ICU it was built with (PyICU's is another?)"
[ $failed = 0 ] && echo "the kit's words are ICU's"
exit $failed
