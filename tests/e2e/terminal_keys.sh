#!/usr/bin/env bash
# Journey: QUARLEX on the Linux console's terminal type; sequences that are not keys of the
# menus (a vt220 F13, a mouse report, a kitty-protocol 5, Alt-x, which is Esc and x, neither a
# choice) leave the main menu as it is; Alt-] and Alt-P, which start no reply, are Esc and
# their key, and a 5 that came with them (typed while QUARLEX was busy) opens choice 5;
# F10 sent as a vt220 sends it opens the quit question, and Y ends the program.
set -u
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
. "$src/tests/e2e/lib.sh"
e2e_require_tmux

trap e2e_stop EXIT
e2e_session env TERM=linux "$build/bin/quarlex"
e2e_wait_for "Are you using a Color Monitor?"
e2e_keys y
e2e_wait_for "Choose tool option by number"
before=$(e2e_screen | sed -E '2s/[0-9]{2}:[0-9]{2}/hh:mm/')
for seq in '\033[25~' '\033[M #5' '\033[53u' '\033x' '\033[<0;5;5M'; do
  tmux send-keys -t "$E2E_SESSION" -l "$(printf "$seq")"
  sleep 0.3
done
after=$(e2e_screen | sed -E '2s/[0-9]{2}:[0-9]{2}/hh:mm/')
if [ "$before" != "$after" ]; then
  echo "FAIL: a sequence that is no key of the menus changed the main menu"
  diff <(echo "$before") <(echo "$after")
  exit 1
fi
for alt in '\033]5' '\033P5'; do
  tmux send-keys -t "$E2E_SESSION" -l "$(printf "$alt")"
  e2e_wait_for "INDEXER and FREQUENCY COUNTER"
  e2e_keys Escape
  e2e_wait_for "Choose tool option by number"
done
tmux send-keys -t "$E2E_SESSION" -l "$(printf '\033[21~')"
e2e_wait_for "Do you really wish to quit? (Y/N)"
e2e_keys y
e2e_wait_gone
echo "PASS"
