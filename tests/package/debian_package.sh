#!/usr/bin/env bash
# The Debian package builds (CPack), names its library dependencies, holds every program with
# its manual page, the data files and the sample text; unpacked into a directory of its own,
# its programs run from there and find each other, their tables and the help text.
# Arguments: BUILD_DIR SOURCE_DIR. Exit status 77 (skipped) without cpack or dpkg-deb.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
deb=$(ls "$work"/pkg/quarlex_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$work/cpack.log"; echo "FAIL: cpack made no quarlex_*.deb"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libncursesw6 libvterm0 libutf8proc2 libstdc++6; do
  [[ $depends == *"$lib"* ]] || fail "Depends does not name $lib: $depends"
done

dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
for prog in "$build"/bin/* "$build"/libexec/quarlex/*; do
  name=$(basename "$prog")
  rel=${prog#"$build"/}
  [ -x "$usr/$rel" ] || fail "the package has no $rel"
  page=quarlex-$name
  [[ $rel == bin/* ]] && page=$name
  [ -s "$usr/share/man/man1/$page.1.gz" ] || fail "the package has no manual page $page.1.gz"
done
for f in "$src"/data/*.TBL "$src"/data/*.txt "$src"/data/*.TXT; do
  [ -e "$f" ] || continue
  [[ $f == */CMakeLists.txt ]] && continue
  cmp -s "$f" "$usr/share/quarlex/$(basename "$f")" || fail "the package's share/quarlex lacks $(basename "$f")"
done
[ -s "$usr/share/doc/quarlex/copyright" ] || fail "the package has no copyright file"

# The unpacked programs, run from their own tree with no build tree on any path.
version=$("$usr/bin/quarlex" --version </dev/null)
[[ $version =~ ^quarlex\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "installed quarlex --version: $version"
dos=$usr/libexec/quarlex/doscmd
cd "$work"
printf 'In the beginning God created the heaven and the earth.\n' >gen.txt
out=$(env -i PATH=/usr/bin:/bin "$dos" /C VER </dev/null 2>&1)
[[ $out == *"command processor version"* ]] || fail "installed doscmd /C VER said: $out"
# The kit is found beside the command processor, and FILTRA finds its tables in share/quarlex.
out=$(env -i PATH=/usr/bin:/bin "$dos" /C "FILTRA UC.TBL < GEN.TXT" </dev/null 2>&1)
[ "$out" = "IN THE BEGINNING GOD CREATED THE HEAVEN AND THE EARTH." ] ||
  fail "installed FILTRA UC.TBL through doscmd said: $out"
out=$(env -i PATH=/usr/bin:/bin "$dos" /C "RANKIX /F GEN.TXT | FIND \"God\"" </dev/null 2>&1)
[[ $out == *" 1  God"* ]] || fail "installed RANKIX /F piped into FIND said: $out"

# The unpacked menus on a terminal: the start-up runs through the unpacked doscmd, F1 finds the
# help text in the unpacked share/quarlex, and F10 and Y end it.
if command -v tmux >/dev/null 2>&1; then
  . "$src/tests/e2e/lib.sh"
  e2e_start "$usr"
  trap 'e2e_stop; rm -rf "$work"' EXIT
  e2e_wait_for "Are you using a Color Monitor?"
  e2e_keys y
  e2e_wait_for "Choose tool option by number"
  e2e_keys F1
  e2e_wait_for "QUARLEX HELP: choose a topic"
  e2e_keys Escape
  e2e_wait_for "Type any key to continue"
  e2e_keys k
  e2e_wait_for "Choose tool option by number"
  e2e_keys F10
  e2e_wait_for "Do you really wish to quit? (Y/N)"
  e2e_keys y
  e2e_wait_gone
fi
exit $failed
