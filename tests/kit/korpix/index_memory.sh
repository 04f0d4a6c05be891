#!/usr/bin/env bash
# KORPIX /X within /M: the peak resident size of the release build's program (getrusage of the
# child; the sanitizers of the test build would swamp it) building the index of a text of
# 120 MB, whose positions alone take more than the memory allowed, so that they go to runs on
# disk; the index is the one built with plenty of memory.
source "$(dirname "$0")/big_text.bash" "$@"
read -r kb status < <(python3 "$src/tests/kit/common/peak.py" --out small.kix -- "$k" /X /M:64M text.txt)
[ "$status" = 0 ] || { echo "FAIL: /X /M:64M: status $status"; exit 1; }
[ "$kb" -le $((64 * 1024)) ] || { echo "FAIL: /X /M:64M: peak $((kb / 1024)) MB, more than 64 MB"; exit 1; }
"$k" /X /M:4G text.txt >big.kix
cmp -s small.kix big.kix || { echo "FAIL: the index made in 64 MB differs from the one made in 4 GB"; exit 1; }
echo "index_memory: /X /M:64M peaked at $((kb / 1024)) MB"
