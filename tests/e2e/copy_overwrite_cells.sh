#!/usr/bin/env bash
# Journey: copying several files onto a drive whose files exist (the command processor asks
# "Overwrite ...?" for each); the real terminal equals the cells QUARLEX holds on the copy's
# screen, on the file menu after it and on the main menu after that; the files are as answered.
set -u
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
. "$src/tests/e2e/lib.sh"
e2e_require_tmux

work=$(mktemp -d)
mkdir "$work/a" "$work/b"
for i in 1 2 3 4 5 6; do
  echo "new $i" >"$work/a/F$i.TXT"
  echo "old $i" >"$work/b/F$i.TXT"
done
dump=$work/cells.txt
e2e_start "$build" QUARLEX_SCREEN_DUMP="$dump" QUARLEX_DRIVE_A="$work/a" QUARLEX_DRIVE_B="$work/b"
trap 'e2e_stop; rm -rf "$work"' EXIT
e2e_wait_for "Are you using a Color Monitor?"
e2e_keys y
e2e_wait_for "Choose tool option by number"
e2e_keys 2
e2e_wait_for "Copy, Name or Erase Files"
e2e_keys 3
e2e_wait_for "1. Copy File(s)"
e2e_keys 1
e2e_wait_for "Source drive, path and filename(s):"
e2e_keys 'A:*.TXT' Enter
e2e_wait_for "Target drive, path and filename(s):"
e2e_keys 'B:' Enter
for answer in y n y a; do
  e2e_wait_for "(Yes/No/All)?"
  e2e_keys "$answer" Enter
  sleep 0.3
done
e2e_wait_for "file(s) copied"
e2e_wait_for "Type any key to continue"
sleep 0.3
e2e_compare_cells "$dump"
e2e_keys x
e2e_wait_for "Copy, Name or Erase Files"
sleep 0.3
e2e_compare_cells "$dump"
e2e_keys Escape
e2e_wait_for "Choose tool option by number"
sleep 0.3
e2e_compare_cells "$dump"
got=$(cat "$work"/b/F*.TXT | tr '\n' ' ')
if [ "$got" != "new 1 old 2 new 3 new 4 new 5 new 6 " ]; then
  echo "FAIL: the target files hold: $got"
  exit 1
fi
echo "PASS"
