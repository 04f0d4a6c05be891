# Table-driven checks of a kit program run as a user would: arguments and standard input, then
# the standard output, the start of the error line and the exit status it must give. Sourced
# by the kit's script tests; FAILED becomes 1 when a check fails.
FAILED=0
EXPECT_TMP=$(mktemp -d)
trap 'rm -rf "$EXPECT_TMP"' EXIT

# expect_setup BUILD_DIR SOURCE_DIR: the usual start of a kit script: sets build and src to the
# absolute folders, makes work a new folder removed at the end, and moves into it.
expect_setup() {
  build=$(cd "$1" && pwd)
  src=$(cd "$2" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work" "$EXPECT_TMP"' EXIT
  cd "$work" || exit 1
}

# expect NAME STATUS STDOUT STDERR STDIN PROGRAM ARGS...: STDOUT and STDIN take printf escapes;
# STDERR is the start of the first error line, or "" for no error output at all.
expect() {
  local name=$1 status=$2 want_out=$3 want_err=$4 input=$5
  shift 5
  printf '%b' "$input" >"$EXPECT_TMP/in"
  printf '%b' "$want_out" >"$EXPECT_TMP/want"
  "$@" <"$EXPECT_TMP/in" >"$EXPECT_TMP/out" 2>"$EXPECT_TMP/err"
  local got=$? err first ok=1
  err=$(cat "$EXPECT_TMP/err")
  first=${err%%$'\n'*}
  [ "$got" = "$status" ] || ok=0
  cmp -s "$EXPECT_TMP/out" "$EXPECT_TMP/want" || ok=0
  if [ -n "$want_err" ]; then [[ "$first" == "$want_err"* ]] || ok=0; else [ -z "$err" ] || ok=0; fi
  if [ $ok = 0 ]; then
    echo "FAIL: $name"
    echo "  status $got (want $status)"
    echo "  stdout: $(od -c "$EXPECT_TMP/out" | head -5)"
    echo "  want:   $(od -c "$EXPECT_TMP/want" | head -5)"
    echo "  stderr: $err (want it to start: $want_err)"
    FAILED=1
  fi
}
