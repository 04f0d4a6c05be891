#!/usr/bin/env bash
# Journey: start, answer the monitor question, rows 1-22 of the real terminal equal to
# main_screen.txt (date and clock masked), F10 and Y end the program.
set -u
build=$1 src=$2
. "$src/tests/e2e/lib.sh"
e2e_require_tmux
e2e_start "$build"
e2e_wait_for "Are you using a Color Monitor?"
e2e_keys y
e2e_wait_for "Choose tool option by number"
# Rows 1-22, with the date and the clock masked.
e2e_screen | head -n 22 | sed -E '2s/Date: [0-9]{2}-[0-9]{2}/Date: mm-dd/; 2s/Time: [0-9]{2}:[0-9]{2}/Time: hh:mm/' \
  | sed -E 's/ +$//' >"$TMUX_TMPDIR/shown.txt"
if ! diff -u "$src/tests/e2e/main_screen.txt" "$TMUX_TMPDIR/shown.txt"; then
  echo "FAIL: the main screen differs"
  exit 1
fi
e2e_keys F10
e2e_wait_for "Do you really wish to quit? (Y/N)"
e2e_keys y
e2e_wait_gone
echo "PASS"
