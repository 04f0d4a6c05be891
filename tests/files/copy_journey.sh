#!/usr/bin/env bash
# Journey: the file menu's copy through the real command processor, the copy on disk, and the
# file menu drawn afresh.
set -u
build=$1 src=$2
. "$src/tests/e2e/lib.sh"
e2e_require_tmux
drive=$(mktemp -d)
printf 'first\r\nsecond\r\n' >"$drive/in.txt"
e2e_start "$build" QUARLEX_DRIVE_B="$drive"
trap 'e2e_stop; rm -rf "$drive"' EXIT
e2e_wait_for "Are you using a Color Monitor?"
e2e_keys y
e2e_wait_for "Choose tool option by number"
e2e_keys 2
e2e_wait_for "Files Menu"
e2e_keys 3
e2e_wait_for "1. Copy File(s)"
e2e_keys 1
e2e_wait_for "Source drive, path and filename(s):"
e2e_keys -l "b:in.txt"
e2e_keys Enter
e2e_wait_for "Target drive, path and filename(s):"
e2e_keys -l "b:out.txt"
e2e_keys Enter
e2e_wait_for "file(s) copied"
e2e_wait_for "Type any key to continue..."
e2e_keys k
e2e_wait_for "Files Menu"
if ! cmp -s "$drive/in.txt" "$drive/out.txt"; then
  echo "FAIL: the copy differs from its source"
  exit 1
fi
e2e_keys F10
e2e_wait_for "Do you really wish to quit? (Y/N)"
e2e_keys y
e2e_wait_gone
echo "PASS"
