#!/usr/bin/env bash
# UC.TBL and LC.TBL against Python's str.upper() and str.lower() for every code point, alone
# and in the places that decide a final sigma (after a cased letter, before one, with each
# character between). Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$(cd "$1" && pwd)
F=$build/libexec/quarlex/filtra
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v python3 >/dev/null || { echo "case_oracle: python3 is not installed; skipped"; exit 0; }

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
lines = []
for c in range(0x110000):
    if 0xD800 <= c <= 0xDFFF or c in (0x0A, 0x0D):
        continue
    ch = chr(c)
    lines += [ch, "A\u03a3" + ch + "B", "A" + ch + "\u03a3", "\u03a3" + ch + "\u03a3 "]
text = "\n".join(lines) + "\n"
for name, data in (("in", text), ("upper", text.upper()), ("lower", text.lower())):
    with open(f"{work}/{name}", "w", encoding="utf-8", newline="") as f:
        f.write(data)
PY

status=0
for t in upper:UC lower:LC; do
  want=${t%%:*} table=${t#*:}.TBL
  "$F" "$table" <"$work/in" >"$work/got-$want"
  if ! cmp -s "$work/got-$want" "$work/$want"; then
    echo "FAIL: $table differs from Python's str.$want() on these lines (input, want, got):"
    paste -d'\t' "$work/in" "$work/$want" "$work/got-$want" | awk -F'\t' '$2 != $3' | head -10
    status=1
  fi
done
exit $status
