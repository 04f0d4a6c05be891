#!/usr/bin/env bash
# KORPIX /S within /M: the peak resident size of the release build's program (getrusage of the
# child; the sanitizers of the test build would swamp it) making the concordance of "the" in a
# text of 120 MB, whose 1.8 million hits take more than the memory allowed, so that they go to
# sorted runs on disk; from a file and from a pipe, the lines are those made with plenty of
# memory, and no temporary file is left.
source "$(dirname "$0")/big_text.bash" "$@"
for run in "R1,R2,R3 --in" "L2,C --pipe"; do
  set -- $run
  read -r kb status < <(python3 "$src/tests/kit/common/peak.py" "$2" text.txt --out small.txt -- "$k" /S the /O:$1 /M:64M)
  [ "$status" = 0 ] || { echo "FAIL: /S the /O:$1 /M:64M ($2): status $status"; exit 1; }
  [ "$kb" -le $((64 * 1024)) ] || { echo "FAIL: /S the /O:$1 /M:64M ($2): peak $((kb / 1024)) MB, more than 64 MB"; exit 1; }
  "$k" /S the /O:$1 /M:4G text.txt >big.txt
  cmp -s small.txt big.txt || { echo "FAIL: /O:$1 ($2): the concordance made in 64 MB differs from the one made in 4 GB"; exit 1; }
  [ -z "$(ls tmp)" ] || { echo "FAIL: temporary files left: $(ls tmp)"; exit 1; }
  echo "concordance_memory: /S the /O:$1 /M:64M ($2) peaked at $((kb / 1024)) MB"
done
