#!/usr/bin/env bash
# Journey: the real quarlex runs every command line as "COMSPEC /C line", in order, and a
# command processor that is missing ends the program with its failure, the terminal given back.
set -u
build=$1 src=$2
. "$src/tests/e2e/lib.sh"
e2e_require_tmux
work=$(mktemp -d)
cat >"$work/recorder" <<'REC'
#!/bin/sh
# Records its arguments, one run a line, and prints a short line as a command would.
printf '%s|' "$@" >>"$(dirname "$0")/runs.txt"
printf '\n' >>"$(dirname "$0")/runs.txt"
echo "ran: $*"
REC
chmod +x "$work/recorder"
e2e_start "$build" COMSPEC="$work/recorder"
e2e_wait_for "Are you using a Color Monitor?"
e2e_keys n
e2e_wait_for "Choose tool option by number"
e2e_keys F10
e2e_wait_for "Do you really wish to quit? (Y/N)"
e2e_keys y
e2e_wait_gone
expected='/C|GRAYSET|
/C|RANKIX QX|
/C|KARTO QX|
/C|NUMBRA /QX|'
if [ "$(cat "$work/runs.txt")" != "$expected" ]; then
  echo "FAIL: the command lines were:"
  cat "$work/runs.txt"
  exit 1
fi

# A command processor that does not exist: the program ends with a message naming the failure.
e2e_session bash -c \
  "TERM=xterm-256color COMSPEC='$work/no-such-processor' '$build/bin/quarlex' 2>'$work/err.txt'"
trap e2e_stop EXIT
e2e_wait_for "Are you using a Color Monitor?"
e2e_keys y
e2e_wait_gone
if ! grep -q "quarlex: stopped by failure 53" "$work/err.txt"; then
  echo "FAIL: the program did not name its failure:"
  cat "$work/err.txt"
  exit 1
fi
rm -rf "$work"
echo "PASS"
