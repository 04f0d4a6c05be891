#!/usr/bin/env bash
# Journey: QUARLEX started at 80x24, the size of most new terminal windows, in a terminal that
# cannot grow: the message says how to leave; q, Esc, F10 or Ctrl-C end it with status 1 and a
# line saying why; the shell gets its terminal back.
set -u
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
. "$src/tests/e2e/lib.sh"
e2e_require_tmux

trap e2e_stop EXIT
for key in q Escape F10 C-c; do
  e2e_server
  e2e_new_session -y 24 \
    env TERM=xterm-256color sh -c '"$1"; echo "$?" >"$0.new"; mv "$0.new" "$0"; sleep 30' \
    "$E2E_STATUS" "$build/bin/quarlex"
  e2e_wait_for "this one has 80 columns by 24 rows."
  e2e_wait_for "or press Esc, q, F10 or Ctrl-C to leave."
  e2e_keys "$key"
  e2e_wait_status 1
  e2e_wait_for "quarlex: the terminal has 80 columns by 24 rows; QUARLEX needs 80 by 25"
done
echo "PASS"
