#!/usr/bin/env bash
# Printing end to end: the menu's command line through the command processor, whose PRN device
# hands the bytes to the printer command in QUARLEX_PRINTER; here a command that writes its
# standard input to a file, compared with FOLIOX's own output. Arguments: BUILD_DIR SOURCE_DIR.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
dos=$build/libexec/quarlex/doscmd
X=$build/libexec/quarlex/foliox
if [ ! -x "$dos" ] || "$dos" /C "VER" 2>&1 | grep -q "not built yet"; then
  echo "SKIP: doscmd is not built yet, so there is no PRN device to print through"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$src/tests/kit/foliox/golden/SAMPLE.TXT" chapter.txt
failed=0
for switches in /P /N/P /M /N; do
  rm -f printed
  # The menu types the name in capitals; the file on disk is in lower case.
  QUARLEX_PRINTER="dd of=$work/printed status=none" "$dos" /C "FOLIOX $switches CHAPTER.TXT >PRN:"
  "$X" "$switches" CHAPTER.TXT >expected
  if ! cmp -s printed expected; then
    echo "FAIL: FOLIOX $switches CHAPTER.TXT >PRN: printed other bytes than FOLIOX wrote"
    cmp printed expected
    failed=1
  fi
done
# A printer command that cannot be run: the user reads why, and the job is kept whole in the
# data folder, in the file the message names.
out=$(QUARLEX_PRINTER="$work/no-such-printer" XDG_DATA_HOME="$work/data" \
  "$dos" /C "FOLIOX /P CHAPTER.TXT >PRN:" 2>&1)
kept=$(printf '%s\n' "$out" | sed -n '/^The printed text is kept in this file:$/{n;p}')
"$X" /P CHAPTER.TXT >expected
if ! printf '%s\n' "$out" | grep -q "^No printer is set up: set QUARLEX_PRINTER" ||
   [ "${kept#"$work"/data/quarlex/printed/}" = "$kept" ] || ! cmp -s "$kept" expected; then
  echo "FAIL: a missing printer command: '$out'"
  failed=1
fi
exit $failed
