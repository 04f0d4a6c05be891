#!/usr/bin/env bash
# The help on a real terminal (tmux at 80x25): it finds its text beside the programs, opens a
# topic with Down and Enter, pages it, goes back with Esc and leaves with a second Esc.
set -u
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
. "$src/tests/e2e/lib.sh"
e2e_require_tmux

work=$(mktemp -d)
export TMUX_TMPDIR
TMUX_TMPDIR=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 -c "$work" \
  env TERM=xterm-256color LANG=C.UTF-8 sh -c "'$build/libexec/quarlex/qxaid'; echo \"exit=\$?\" >status; sleep 30"

e2e_wait_for "QUARLEX HELP: choose a topic"
e2e_wait_for "F1 Help"
e2e_keys Down Enter
e2e_wait_for "Topic 2 of"
e2e_wait_for "Drives, paths and file names"
e2e_keys PageDown
e2e_wait_for "100%"
e2e_keys Escape
e2e_wait_for "Enter Read the topic"
e2e_keys Escape
for ((i = 0; i < 50; i++)); do
  [ -s "$work/status" ] && break
  sleep 0.1
done
if [ "$(cat "$work/status" 2>/dev/null)" != "exit=0" ]; then
  echo "FAIL: qxaid did not end with status 0 after Esc in the list"
  e2e_screen
  exit 1
fi
echo "PASS"
