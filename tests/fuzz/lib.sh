# Shared steps of the fuzz scripts: the target built by tests/fuzz/CMakeLists.txt into BUILD/fuzz,
# a fresh starting corpus, a run of about ten seconds. Sourced, not run.

# fuzz_setup BUILD_DIR TARGET: exits 77 (skipped) when the target was not built (no clang or no
# libFuzzer); else sets FUZZ_CORPUS to an empty folder for the caller's starting inputs.
fuzz_setup() {
  FUZZ_TARGET=$1/fuzz/$2
  if [ ! -x "$FUZZ_TARGET" ]; then
    echo "SKIP: $2 was not built (it needs clang and libFuzzer; scripts/install-deps installs them)"
    exit 77
  fi
  FUZZ_CORPUS=$1/fuzz/corpus-$2
  rm -rf "$FUZZ_CORPUS"
  mkdir -p "$FUZZ_CORPUS"
}

# fuzz_run [libFuzzer options...]: fuzzes for ten seconds from the corpus; a crash or a failed
# check prints the end of the log and fails the test.
fuzz_run() {
  local log=$FUZZ_CORPUS.log
  "$FUZZ_TARGET" -max_total_time=10 -artifact_prefix="$FUZZ_CORPUS-" "$@" "$FUZZ_CORPUS" 2>"$log" || {
    tail -40 "$log"
    exit 1
  }
  echo "$(basename "$FUZZ_TARGET"): $(grep -o 'Done [0-9]* runs' "$log" || echo done)"
}
