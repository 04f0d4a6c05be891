#!/usr/bin/env bash
# Journey: at F9 a command that scrolls the child terminal (TYPE of a 60-line file), then VER;
# all 25 rows of the real terminal (tmux) must equal the cells QUARLEX holds, and after F10 Y
# a shell in a 30-row terminal scrolls its whole height again.
set -u
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
. "$src/tests/e2e/lib.sh"
e2e_require_tmux

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
for i in $(seq 1 60); do printf 'line %02d of the long file\r\n' "$i"; done >"$work/LONG.TXT"
cd "$work"
export QUARLEX_SCREEN_DUMP="$work/cells.txt"
for monitor in y n; do  # both palettes
  e2e_start "$build" QUARLEX_SCREEN_DUMP="$QUARLEX_SCREEN_DUMP"
  trap 'e2e_stop; rm -rf "$work"' EXIT
  e2e_wait_for "Are you using a Color Monitor?"
  e2e_keys $monitor
  e2e_wait_for "Choose tool option by number"
  e2e_keys F9
  e2e_wait_for "Type any key to continue"
  e2e_keys x
  e2e_wait_for "type 'EXIT' to return"
  e2e_keys "TYPE LONG.TXT" Enter
  e2e_wait_for "line 60 of the long file"
  e2e_keys "VER" Enter
  e2e_wait_for "command processor version"
  sleep 0.5
  e2e_compare_cells "$work/cells.txt"
  e2e_keys "EXIT" Enter
  e2e_wait_for "Type any key to continue"
  e2e_keys x
  e2e_wait_for "Choose tool option by number"
  e2e_compare_cells "$work/cells.txt"
  e2e_keys F10
  e2e_wait_for "Do you really wish to quit? (Y/N)"
  e2e_keys y
  e2e_wait_gone
  e2e_stop
done

# The terminal comes back with its whole height: in 30 rows, the shell's output after QUARLEX
# ends scrolls down to the last row (its last line on row 29, the cursor below).
e2e_session -y 30 \
  "env TERM=xterm-256color $build/bin/quarlex; seq 1 70; sleep 30"
e2e_wait_for "Are you using a Color Monitor?"
e2e_keys y
e2e_wait_for "Choose tool option by number"
e2e_keys F10
e2e_wait_for "Do you really wish to quit? (Y/N)"
e2e_keys y
e2e_wait_for "70"
last=$(e2e_screen | sed -n 29p)
if [ "$last" != "70" ]; then
  echo "FAIL: after quitting, row 29 reads '$last', not the shell's last line"
  e2e_screen
  exit 1
fi
echo "PASS"
