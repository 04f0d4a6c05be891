#!/usr/bin/env bash
# Every program answers --help with its usage and --version with its name and version, exit
# status 0, with no terminal around it (standard input from /dev/null, output to a file);
# doscmd takes /? as --help. Arguments: BUILD_DIR SOURCE_DIR.
set -u
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
n=0
for prog in "$build"/bin/* "$build"/libexec/quarlex/*; do
  [ -x "$prog" ] || continue
  name=$(basename "$prog")
  n=$((n + 1))
  for opt in --help --version; do
    "$prog" "$opt" </dev/null >"$work/out" 2>"$work/err"
    status=$?
    [ $status -eq 0 ] || fail "$name $opt: exit status $status"
    [ -s "$work/err" ] && fail "$name $opt wrote to standard error: $(head -1 "$work/err")"
    first=$(head -1 "$work/out")
    case $opt in
      --help) [[ $first == Usage:* ]] || fail "$name --help starts with: $first" ;;
      --version) [[ $first =~ ^$name\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$name --version: $first" ;;
    esac
  done
done
[ $n -ge 3 ] || fail "only $n programs found in $build"
dos=$build/libexec/quarlex/doscmd
"$dos" /? </dev/null >"$work/slash" 2>&1 || fail "doscmd /?: exit status $?"
"$dos" --help </dev/null | cmp -s - "$work/slash" || fail "doscmd /? is not the same as --help"
exit $failed
