#!/usr/bin/env bash
# The help on a real terminal (tmux at 80x25): it finds its text beside the programs, opens a
# topic with Down and Enter, pages it, goes back with Esc and leaves with a second Esc.
set -u
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
. "$src/tests/e2e/lib.sh"
e2e_require_tmux

work=$(mktemp -d)
e2e_launch "$work" "$build/libexec/quarlex/qxaid"
trap 'e2e_stop; rm -rf "$work"' EXIT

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
e2e_wait_status 0
echo "PASS"
