#!/usr/bin/env bash
# The pager on a real terminal (tmux at 80x25): open a text, End, search backwards, split into
# two windows with their own positions, Esc; the program ends cleanly.
set -u
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
. "$src/tests/e2e/lib.sh"
e2e_require_tmux

work=$(mktemp -d)
cp "$src/tests/fixtures/kjv-slice.txt" "$work/Slice.txt"
# The name is typed in another case: it is found the DOS way.
e2e_launch "$work" "$build/libexec/quarlex/browz" SLICE.TXT
trap 'e2e_stop; rm -rf "$work"' EXIT

top() { e2e_screen | head -1; }
expect_top() {
  local i
  for ((i = 0; i < 50; i++)); do
    [[ $(top) == "$1"* ]] && return 0
    sleep 0.1
  done
  echo "FAIL: top row is not: $1"
  e2e_screen
  exit 1
}

e2e_wait_for "SLICE.TXT  Line 1  Byte 0 of 199840  "
expect_top "Ge1:1 In the beginning God created"
e2e_keys End
e2e_wait_for "100%"
e2e_wait_for "shall become a multitude of nations."
e2e_keys '\' "In the beginning" Enter
expect_top "Ge1:1 In the beginning God created"
e2e_wait_for "Line 1  Byte 0 of"
e2e_keys "/" "Joseph" Enter
e2e_wait_for "Joseph"
joseph=$(top)
e2e_keys w Enter
e2e_wait_for "[2] SLICE.TXT"
e2e_keys PageDown PageDown
sleep 0.3
if [[ $(top) != "$joseph" ]]; then
  echo "FAIL: the first window moved with the second"
  e2e_screen
  exit 1
fi
e2e_keys Tab Home
expect_top "Ge1:1 In the beginning"
e2e_keys Escape
e2e_wait_status 0
echo "PASS"
