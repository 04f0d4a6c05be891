#!/usr/bin/env bash
# Journey: F9 leaves for the interactive command processor; ECHO hello and EXIT bring back the
# welcome-back box over its output; a key shows the main screen; F10 and Y end the program.
set -u
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
. "$src/tests/e2e/lib.sh"
e2e_require_tmux

# e2e_wait_for_line PATTERN: waits until a whole screen line matches the extended regular
# expression (trailing blanks aside).
e2e_wait_for_line() {
  local i
  for ((i = 0; i < 150; i++)); do
    e2e_screen | grep -qxE -- "$1 *" && return 0
    sleep 0.1
  done
  echo "FAIL: no screen line read: $1"
  e2e_screen
  exit 1
}

cd /tmp  # a short current directory keeps the prompt on one line
e2e_start "$build"
e2e_wait_for "Are you using a Color Monitor?"
e2e_keys y
e2e_wait_for "Choose tool option by number"
e2e_keys F9
e2e_wait_for "TEMPORARY EXIT TO DOS"
e2e_wait_for "Type any key to continue"
e2e_keys x
e2e_wait_for "Remember, type 'EXIT' to return to QUARLEX."
e2e_wait_for_line "C:.*>"  # the processor's prompt
e2e_keys "ECHO hello" Enter
e2e_wait_for_line "hello"
e2e_keys "EXIT" Enter
e2e_wait_for "W E L C O M E   B A C K"
# The box is drawn over what the processor left: its output still shows beside it.
shown=$(e2e_screen)
if ! grep -qF "W E L C O M E   B A C K" <<<"$shown" || ! grep -qxE "hello *" <<<"$shown"; then
  echo "FAIL: the processor's output is gone under the welcome-back box"
  e2e_screen
  exit 1
fi
e2e_wait_for "Type any key to continue"
e2e_keys x
e2e_wait_for "Main Menu"
e2e_keys F10
e2e_wait_for "Do you really wish to quit? (Y/N)"
e2e_keys y
e2e_wait_gone
echo "PASS"
