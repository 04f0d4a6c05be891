#!/usr/bin/env bash
# The corpus menu in the real terminal at 80x25: F6, the vocabulary of the King James slice on
# drive B: shown in the pager and written to the default drive, a word not in the text leaving
# its message and no result file, Esc back to the main menu, F10 to quit.
set -eu
build=$1 src=$2
source "$src/tests/e2e/lib.sh"
e2e_require_tmux
drive=$(mktemp -d)
trap 'e2e_stop; rm -rf "$drive"' EXIT
cp "$src/tests/fixtures/kjv-slice.txt" "$drive/KJV.TXT"
e2e_start "$build" QUARLEX_DRIVE_B="$drive" QUARLEX_CURRENT_DRIVE=B
trap 'e2e_stop; rm -rf "$drive"' EXIT
e2e_wait_for "Are you using a Color Monitor?"
e2e_keys y
e2e_wait_for "Main Menu"
e2e_keys F4
e2e_wait_for "Default drive ="
e2e_keys B
sleep 0.5
e2e_keys x
e2e_wait_for "Main Menu"
e2e_keys F6
e2e_wait_for "Corpus Menu"
e2e_screen | grep -qF "1. Sorted Concordance           5. Density Plot" || { echo "FAIL: menu lines"; e2e_screen; exit 1; }
e2e_keys 6
e2e_wait_for "of input file:"
e2e_keys 'B:\KJV.TXT' Enter
e2e_wait_for "Ignore upper/lower case?"
e2e_keys n Enter
e2e_wait_for "B:VOCAB.TBL  Line 1"
e2e_screen | grep -qE "^tokens +39675$" || { echo "FAIL: the pager does not show the tokens"; e2e_screen; exit 1; }
grep -qE "^tokens +39675$" "$drive/VOCAB.TBL" || { echo "FAIL: VOCAB.TBL"; exit 1; }
e2e_keys Escape
e2e_wait_for "See Results in"
e2e_wait_for "Type any key to continue"
e2e_keys x
e2e_wait_for "Corpus Menu"
e2e_keys 2
e2e_wait_for "of input file:"
e2e_keys 'B:\KJV.TXT' Enter
e2e_wait_for "Word:"
e2e_keys zebra Enter Enter Enter Enter Enter
e2e_wait_for "korpix: zebra: not in the text"
[ ! -e "$drive/COLLOC.TBL" ] || { echo "FAIL: a failed run left COLLOC.TBL"; exit 1; }
e2e_wait_for "Type any key to continue"
e2e_keys x
e2e_wait_for "Corpus Menu"
e2e_keys Escape
e2e_wait_for "Main Menu"
e2e_keys F10
e2e_wait_for "Do you really wish to quit?"
e2e_keys y
e2e_wait_gone
echo "corpus menu journey passed"
