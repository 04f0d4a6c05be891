# Sourced by the memory tests of KORPIX: the release build's program as $k (the test is skipped
# without it), a work folder as the current one with its own TMPDIR ($work/tmp), and text.txt,
# the King James slice repeated to 120 MB. Arguments: BUILD_DIR SOURCE_DIR; the release build is
# QX_RELEASE_BUILD (make test sets it).
set -u
name=$(basename "$0" .sh)
src=$(cd "$2" && pwd)
rel=${QX_RELEASE_BUILD:-}
k=$rel/libexec/quarlex/korpix
if [ -z "$rel" ] || [ ! -x "$k" ]; then
  echo "$name: no release build (QX_RELEASE_BUILD); skipped"
  exit 77
fi
command -v python3 >/dev/null || { echo "$name: python3 is missing; skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir tmp
export TMPDIR=$work/tmp QUARLEX_THREADS=4
cat "$src/tests/fixtures/kjv-slice.txt" "$src/tests/fixtures/kjv-slice.txt" >text.txt
while [ "$(stat -c %s text.txt)" -lt $((120 << 20)) ]; do cp text.txt half.txt; cat half.txt >>text.txt; done
rm -f half.txt
