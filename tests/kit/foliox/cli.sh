#!/usr/bin/env bash
# FOLIOX as a program: the name typed the DOS way, and bad input refused with one plain line.
# Arguments: BUILD_DIR SOURCE_DIR.
set -u
. "$2/tests/kit/filtra/expect.bash"
expect_setup "$1" "$2"
X=$build/libexec/quarlex/foliox
mkdir -p drive/Texts && printf 'one\ttwo\n' >drive/Texts/doc.txt

expect "a file on a drive, any case" 0 '     1  one     two\n' "" '' \
  env QUARLEX_DRIVE_B="$work/drive" "$X" /n 'B:\TEXTS\DOC.TXT'
expect "switches glued" 0 "B:DOC.TXT$(printf '%71s' 'Page 1')\n\n             1  one     two\n" "" '' \
  env QUARLEX_DRIVE_B="$work/drive/Texts" "$X" /N/P/M B:DOC.TXT
expect "a missing file" 1 '' "foliox: NOPE.TXT: file not found" '' "$X" /N NOPE.TXT
expect "a directory" 1 '' "foliox: drive: is a directory" '' "$X" /P drive
expect "an unknown switch" 2 '' "foliox: unknown switch /Q" '' "$X" /Q drive/Texts/doc.txt
expect "no file" 2 '' "foliox: one file to format is needed" '' "$X" /N
exit $FAILED
