#!/usr/bin/env bash
# FOLIOX's four layouts against golden files named after their switches. With QX_REGENERATE=1
# the golden files are written from the current FOLIOX instead of compared.
# Arguments: BUILD_DIR SOURCE_DIR.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
X=$build/libexec/quarlex/foliox
dir=$src/tests/kit/foliox/golden
cd "$dir" || exit 1
failed=0
for sw in N M P NP; do
  switches=$(echo "$sw" | sed 's/./\/&/g')
  golden=SAMPLE.$sw.golden
  if [ "${QX_REGENERATE:-}" = 1 ]; then
    "$X" "$switches" SAMPLE.TXT >"$golden"
  elif ! "$X" "$switches" SAMPLE.TXT | cmp -s - "$golden"; then
    echo "FAIL: FOLIOX $switches SAMPLE.TXT differs from $golden"
    "$X" "$switches" SAMPLE.TXT | diff - "$golden" | head -10
    failed=1
  fi
done
exit $failed
