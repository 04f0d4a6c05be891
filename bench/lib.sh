# Shared by the benchmark scripts: paired timing (ours and the peer's runs alternate, medians
# reported), one row per figure with its ratio and target, and the peak memory of a command.
# Source it: . "$(dirname "$0")/lib.sh"

# Seconds one run of a shell command line takes; "FAILED" when it fails. BENCH_BEFORE, when
# set, is a command line run before each run, untimed (emptying a folder of pieces, say).
bench_once() {
  local t0 t1
  [ -n "${BENCH_BEFORE:-}" ] && bash -c "$BENCH_BEFORE"
  t0=$(date +%s.%N)
  bash -c "$1" >/dev/null 2>&1 || { echo FAILED; return; }
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

# The median of its arguments (numbers, or FAILED when any is).
bench_median() {
  local v
  for v in "$@"; do [ "$v" = FAILED ] && { echo FAILED; return; }; done
  printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.3f", m}'
}

# Runs ours and the peer's command lines RUNS times each, alternating (ours first, then the
# peer's first, so that neither always follows the other), and sets OURS and PEER to the medians.
bench_paired() {
  local runs=$1 ours=$2 peer=$3 i a=() b=()
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      a+=("$(bench_once "$ours")") b+=("$(bench_once "$peer")")
    else
      b+=("$(bench_once "$peer")") a+=("$(bench_once "$ours")")
    fi
  done
  OURS=$(bench_median "${a[@]}")
  PEER=$(bench_median "${b[@]}")
}

# One row: what, our seconds, the peer's name and seconds, the ratio (peer / ours) and the
# target (at least this ratio); a target of "-" marks a figure kept for reference.
bench_row() {
  local what=$1 ours=$2 peer_name=$3 peer=$4 want=$5 ratio verdict
  if [ "$ours" = FAILED ] || [ "$peer" = FAILED ]; then
    printf '%-34s %8s s  %-30s %8s s  FAILED\n' "$what" "$ours" "$peer_name" "$peer"
    return
  fi
  ratio=$(echo "$peer / $ours" | bc -l)
  if [ "$want" = - ]; then
    verdict="(for reference)"
  else
    verdict="(want >= $want) $([ "$(echo "$ratio >= $want" | bc -l)" = 1 ] && echo ok || echo BELOW)"
  fi
  printf '%-34s %8s s  %-30s %8s s  %6.2fx %s\n' "$what" "$ours" "$peer_name" "$peer" "$ratio" \
    "$verdict"
}

# The peak resident memory of a shell command line, in MB.
bench_peak_mb() {
  /usr/bin/time -f %M bash -c "$1" 2>&1 >/dev/null | tail -1 | awk '{printf "%d", $1 / 1024}'
}
