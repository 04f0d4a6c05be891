#!/usr/bin/env bash
# A tool whose standard output is one of its own input files refuses, as cat does: one line,
# status 1, the file as it was. Arguments: BUILD_DIR SOURCE_DIR.
set -u
build=$(cd "$1" && pwd)
K=$build/libexec/quarlex
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0

check() {  # NAME SUBJECT FILE COMMAND...: COMMAND >>FILE refuses, naming SUBJECT
  local name=$1 subject=$2 file=$3
  shift 3
  printf 'In the beginning God created the heaven and the earth.\n' >"$file"
  cp "$file" before
  local input=/dev/null
  [ "$subject" = "standard input" ] && input=$file
  "$@" >>"$file" 2>err <"$input"
  local status=$? want="${name%% *}: $subject: input file is output file"
  if [ $status != 1 ] || [ "$(cat err)" != "$want" ] || ! cmp -s "$file" before; then
    echo "FAIL: $name: status $status, '$(cat err)' (want '$want'), file $(wc -c <"$file") bytes"
    failed=1
  fi
}

check "rankix /F" X.TXT X.TXT "$K/rankix" /F X.TXT
check "rankix /I" X.TXT X.TXT "$K/rankix" /I X.TXT
check "rankix /F" "standard input" X.TXT "$K/rankix" /F
check "karto" x.txt X.TXT "$K/karto" x.txt
check "numbra /A" '*.TXT' X.TXT "$K/numbra" /A '*.TXT'
check "filtra" "standard input" X.TXT "$K/filtra" UC.TBL
check "filtra /K" T.TBL T.TBL "$K/filtra" /K T.TBL
check "foliox /N" X.TXT X.TXT "$K/foliox" /N X.TXT
check "skiver" X.TXT X.TXT "$K/skiver" X.TXT 10
exit $failed
