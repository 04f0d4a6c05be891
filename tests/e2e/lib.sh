# Shared helpers for the end-to-end journeys: the real quarlex in a tmux session at 80x25.
# Sourced, not run: the test runner only runs files ending in .sh that are not this one.
E2E_SESSION="qx-e2e-$$"
E2E_SERVER_DIR=

# e2e_require_tmux: without tmux the journey cannot run; exit status 77 reports it as skipped.
e2e_require_tmux() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    exit 77
  fi
}

# e2e_server: a private tmux server of the journey's own is about to start. It ends the one
# before (waiting until it has gone) and gives the next a fresh socket folder, TMUX_TMPDIR, so a
# new session never reaches a server still shutting down, nor the user's own (TMUX is dropped).
# E2E_STATUS is where a program started by e2e_launch leaves its exit status.
e2e_server() {
  e2e_stop
  unset TMUX
  export TMUX_TMPDIR
  TMUX_TMPDIR=$(mktemp -d)
  E2E_SERVER_DIR=$TMUX_TMPDIR
  E2E_STATUS=$TMUX_TMPDIR/status
}

# e2e_new_session [new-session options...] COMMAND...: a detached 80x25 session in the server
# e2e_server prepared (an option such as -y 24 or -c DIR changes that).
e2e_new_session() {
  tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 "$@"
}

# e2e_session [new-session options...] COMMAND...: the two above.
e2e_session() {
  e2e_server
  e2e_new_session "$@"
}

# e2e_start BUILD_DIR [env assignments...]: starts quarlex in its own tmux server.
e2e_start() {
  local build=$1; shift
  e2e_session env TERM=xterm-256color "$@" "$build/bin/quarlex"
  trap e2e_stop EXIT
}

# e2e_launch DIR PROGRAM [ARGS...]: starts any program in DIR in its own tmux server at 80x25,
# with TERM=xterm-256color and LANG=C.UTF-8; e2e_wait_status checks how it ended.
e2e_launch() {
  local dir=$1; shift
  e2e_server
  e2e_new_session -c "$dir" env TERM=xterm-256color LANG=C.UTF-8 sh -c \
    '"$@"; echo "$?" >"$0.new"; mv "$0.new" "$0"; sleep 30' "$E2E_STATUS" "$@"
  trap e2e_stop EXIT
}

# e2e_wait_status STATUS [SECONDS]: waits until the program started by e2e_launch has ended, and
# fails unless it ended with that exit status.
e2e_wait_status() {
  local want=$1 limit=${2:-5} i
  for ((i = 0; i < limit * 10; i++)); do
    [ -s "$E2E_STATUS" ] && break
    sleep 0.1
  done
  local got
  got=$(cat "$E2E_STATUS" 2>/dev/null || echo "none: it did not end")
  if [ "$got" != "$want" ]; then
    echo "FAIL: the program's exit status is $got, not $want"
    e2e_screen
    exit 1
  fi
}

# e2e_stop: ends the private server e2e_server prepared, if any (never one the journey was
# started beside), and waits until it has gone.
e2e_stop() {
  [ -n "${E2E_SERVER_DIR:-}" ] && [ -d "$E2E_SERVER_DIR" ] || return 0
  export TMUX_TMPDIR=$E2E_SERVER_DIR
  local pid i
  pid=$(tmux display-message -p '#{pid}' 2>/dev/null) || pid=
  tmux kill-server 2>/dev/null || true
  for ((i = 0; i < 50 && ${#pid} > 0; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -rf "$E2E_SERVER_DIR"
}

e2e_screen() { tmux capture-pane -p -t "$E2E_SESSION" 2>/dev/null; }
e2e_keys() { tmux send-keys -t "$E2E_SESSION" "$@"; }

# e2e_wait_for TEXT [SECONDS]: waits until the screen shows the text.
e2e_wait_for() {
  local text=$1 limit=${2:-15} i
  for ((i = 0; i < limit * 10; i++)); do
    e2e_screen | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  echo "FAIL: screen never showed: $text"
  e2e_screen
  exit 1
}

# e2e_wait_gone: waits until the program has ended (its pane is gone).
e2e_wait_gone() {
  local limit=${1:-10} i
  for ((i = 0; i < limit * 10; i++)); do
    tmux has-session -t "$E2E_SESSION" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "FAIL: the program did not end"
  e2e_screen
  exit 1
}

# e2e_compare_cells DUMP_FILE: the real terminal's 25 rows equal the cells QUARLEX last sent
# (written by its QUARLEX_SCREEN_DUMP test hook), trailing blanks aside.
e2e_compare_cells() {
  local dump=$1
  e2e_screen | head -n 25 | sed -E 's/ +$//' >"$TMUX_TMPDIR/shown-cells.txt"
  sed -E 's/ +$//' "$dump" >"$TMUX_TMPDIR/held-cells.txt"
  if ! diff -u "$TMUX_TMPDIR/held-cells.txt" "$TMUX_TMPDIR/shown-cells.txt"; then
    echo "FAIL: the terminal shows other rows than the cells QUARLEX holds"
    exit 1
  fi
}
