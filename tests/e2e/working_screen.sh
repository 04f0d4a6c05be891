#!/usr/bin/env bash
# Journey: a command that prints nothing for a while (here the command processor is slow to
# start KARTO) — the working screen drawn before it, "C O U N T I N G characters in", is on the
# terminal while it runs.
set -u
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
. "$src/tests/e2e/lib.sh"
e2e_require_tmux

work=$(mktemp -d)
printf 'In the beginning God created the heaven and the earth.\r\n' >"$work/GEN.TXT"
cat >"$work/slowcmd" <<EOS
#!/bin/sh
case "\$*" in *KARTO*) sleep 3 ;; esac
exec "$build/libexec/quarlex/doscmd" "\$@"
EOS
chmod +x "$work/slowcmd"
cd "$work"
e2e_start "$build" COMSPEC="$work/slowcmd"
trap 'e2e_stop; rm -rf "$work"' EXIT
e2e_wait_for "Are you using a Color Monitor?"
e2e_keys y
e2e_wait_for "Choose tool option by number"
e2e_keys 6
e2e_wait_for "text to graph:"
e2e_keys "GEN.TXT" Enter
e2e_wait_for "C O U N T I N G   characters in GEN.TXT" 2
if ! pgrep -f "$work/slowcmd" >/dev/null; then
  echo "FAIL: the command had already ended; the test shows nothing"
  exit 1
fi
echo "PASS"
