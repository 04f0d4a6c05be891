#!/usr/bin/env bash
# Journey: the terminal hangs up while the pager runs under the command processor at F9, with
# SIGHUP ignored by whoever started QUARLEX; QUARLEX ends their process group and exits. And SIGTERM
# at F9 ends QUARLEX with the signal's status, the processor with it.
set -u
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
. "$src/tests/e2e/lib.sh"
e2e_require_tmux

work=$(mktemp -d)
trap 'e2e_stop; rm -rf "$work"' EXIT
status=$work/status

# start_at_f9 COMMAND: QUARLEX started by COMMAND in a fresh tmux server, waiting at F9's prompt;
# sets qx (QUARLEX's pid) and dos (the command processor's).
start_at_f9() {
  e2e_session "$1"
  e2e_wait_for "Are you using a Color Monitor?"
  e2e_keys y
  e2e_wait_for "Choose tool option by number"
  e2e_keys F9
  e2e_wait_for "Type any key to continue"
  e2e_keys x
  e2e_wait_for "type 'EXIT' to return"
  local pane
  pane=$(tmux list-panes -t "$E2E_SESSION" -F '#{pane_pid}')
  qx=$( (echo "$pane"; pgrep -P "$pane") | while read -r p; do
    [ "$(cat /proc/"$p"/comm 2>/dev/null)" = quarlex ] && echo "$p"; done | head -n 1)
  dos=$([ -n "$qx" ] && pgrep -P "$qx" | head -n 1)
  if [ -z "$qx" ] || [ -z "$dos" ]; then
    echo "FAIL: QUARLEX or its command processor not found"
    exit 1
  fi
}

# gone PID...: every process has ended within five seconds.
gone() {
  local i p alive
  for ((i = 0; i < 50; i++)); do
    alive=
    for p in "$@"; do kill -0 "$p" 2>/dev/null && alive=$p; done
    [ -z "$alive" ] && return 0
    sleep 0.1
  done
  echo "FAIL: process $alive still runs: $(ps -o args= -p "$alive")"
  kill -9 "$@" 2>/dev/null
  exit 1
}

cd "$work"
for i in $(seq 1 100); do echo "line $i"; done >PAGES.TXT
start_at_f9 "trap '' HUP; env TERM=xterm-256color $build/bin/quarlex"
e2e_keys "BROWZ PAGES.TXT" Enter  # the pager runs under the command processor
e2e_wait_for "Esc Quit"
pager=$(pgrep -P "$dos" | head -n 1)
tmux kill-server  # the terminal hangs up
gone "$qx" "$dos" $pager

start_at_f9 "env TERM=xterm-256color $build/bin/quarlex; echo \$? >$status; sleep 30"
kill -TERM "$qx"
gone "$qx" "$dos"
for ((i = 0; i < 30; i++)); do [ -s "$status" ] && break; sleep 0.1; done
if [ "$(cat "$status" 2>/dev/null)" != 143 ]; then
  echo "FAIL: after SIGTERM QUARLEX ended with status $(cat "$status" 2>/dev/null), not 143"
  exit 1
fi
echo "PASS"
