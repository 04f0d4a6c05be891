#!/usr/bin/env bash
# Journey: the real quarlex runs the string search and the counter on drive B: with the real
# command processor and kit, and each comes back to the main menu.
set -u
build=$1 src=$2
. "$src/tests/e2e/lib.sh"
e2e_require_tmux
drive=$(mktemp -d)
printf 'In the beginning God created the heaven and the earth.\r\nAnd the earth was without form, and void.\r\nAnd God said, Let there be light.\r\n' >"$drive/text.txt"
e2e_start "$build" QUARLEX_DRIVE_B="$drive"
trap 'e2e_stop; rm -rf "$drive"' EXIT
e2e_wait_for "Are you using a Color Monitor?"
e2e_keys y
e2e_wait_for "Choose tool option by number"

e2e_keys 8
e2e_wait_for "of file to search:"
e2e_keys "b:text.txt" Enter
e2e_wait_for "of file for search results:"
e2e_keys "b:res.txt" Enter
e2e_wait_for "Type here and Enter:"
e2e_keys "earth" Enter
e2e_wait_for "Search results on file as: B:RES.TXT  Use View Utility to see results"
e2e_wait_for "[2]And the earth was without form"
e2e_wait_for "Type any key to continue..."
if e2e_screen | grep -qF "[3]"; then
  echo "FAIL: a line without the string was found"
  exit 1
fi
e2e_keys k
e2e_wait_for "Choose tool option by number"

e2e_keys 4
e2e_wait_for "Name of file to count:"
e2e_keys "b:text.txt" Enter
e2e_wait_for "For Comparison:"
e2e_wait_for "TECHNICAL JOURNAL"
e2e_wait_for "Type any key to continue..."
e2e_keys k
e2e_wait_for "Choose tool option by number"

e2e_keys F10
e2e_wait_for "Do you really wish to quit? (Y/N)"
e2e_keys y
e2e_wait_gone
echo "PASS"
