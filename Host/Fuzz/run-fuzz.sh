#!/usr/bin/env bash
# Bounded libFuzzer runs of both fuzz targets, one after the other: the
# driver against its reference model (tessaloran-fuzz) and the NV store
# engine (tessaloran-nvstore-fuzz).
#   Host/Fuzz/run-fuzz.sh [SECONDS]      (default 60 each; `make fuzz FUZZ_SECONDS=N`)
#   FUZZ_RUNS=N Host/Fuzz/run-fuzz.sh    (N inputs each, however long that takes;
#                                         `make fuzz FUZZ_RUNS=N`; FUZZ_NVSTORE_RUNS=M
#                                         gives the engine's target M of its own)
# Each target runs from build-fuzz/ on a throw-away copy of its seed corpus
# (Host/Fuzz/corpus/ for the driver, the corpus the build wrote for the
# engine); a line per target gives the executions, the time and the
# executions per second. A run bounded by inputs shows a harness that dies
# after so many of them however fast the machine is. FUZZ_WORKERS=N runs N
# fuzzing processes side by side (-jobs/-workers). Exits non-zero when a
# fuzzer finds anything; the input that did it is kept in
# build-fuzz/findings/.
set -euo pipefail

seconds=${1:-60}
runs=${FUZZ_RUNS:-}
nvstore_runs=${FUZZ_NVSTORE_RUNS:-$runs}
workers=${FUZZ_WORKERS:-1}
if ! [[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 ]]; then
  echo "run-fuzz.sh: SECONDS must be a positive whole number, not '$seconds'" >&2
  exit 2
fi
for count in FUZZ_RUNS:"$runs" FUZZ_NVSTORE_RUNS:"$nvstore_runs"; do
  value=${count#*:}
  if [[ -n $value ]] && ! [[ $value =~ ^[0-9]+$ && $value -gt 0 ]]; then
    echo "run-fuzz.sh: ${count%%:*} must be a positive whole number, not '$value'" >&2
    exit 2
  fi
done
if ! [[ $workers =~ ^[0-9]+$ && $workers -gt 0 ]]; then
  echo "run-fuzz.sh: FUZZ_WORKERS must be a positive whole number, not '$workers'" >&2
  exit 2
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaloran-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$root/build-fuzz/findings"

# TARGET CORPUS RUNS OPTIONS... (RUNS empty: bounded by SECONDS)
fuzz_one() {
  local name=$1 corpus=$2 runs=$3
  shift 3
  local target=$root/build-fuzz/bin/$name
  if [[ ! -x $target ]]; then
    echo "run-fuzz.sh: $target is not built; run 'make fuzz' or build the fuzz preset" >&2
    exit 2
  fi
  local dir=$work/$name
  mkdir -p "$dir/corpus"
  cp "$corpus"/* "$dir/corpus/"

  local options=("$@" -print_final_stats=1 -artifact_prefix="$root/build-fuzz/findings/$name-")
  if [[ -n $runs ]]; then options+=(-runs="$runs"); else options+=(-max_total_time="$seconds"); fi
  # Several workers are independent processes on one shared corpus, each
  # writing its own fuzz-N.log.
  if [[ $workers -gt 1 ]]; then options+=(-jobs="$workers" -workers="$workers"); fi

  local start end status=0
  start=$(date +%s.%N)
  (cd "$dir" && "$target" "${options[@]}" "$dir/corpus") >"$dir/log" 2>&1 || status=$?
  end=$(date +%s.%N)
  cat "$dir"/fuzz-*.log >>"$dir/log" 2>/dev/null || true

  local executions elapsed rate
  executions=$(awk '/^stat::number_of_executed_units:/ { total += $2 } END { print total + 0 }' "$dir/log")
  elapsed=$(awk -v start="$start" -v end="$end" 'BEGIN { printf "%.1f", end - start }')
  rate=$(awk -v n="$executions" -v t="$elapsed" 'BEGIN { printf "%.0f", (t > 0 ? n / t : 0) }')

  if [[ $status -ne 0 ]] || grep -q -E '^==[0-9]+==ERROR|SUMMARY: |driver and model diverge|invariant broken' "$dir/log"; then
    grep -E -A40 'driver and model diverge|invariant broken|==ERROR|SUMMARY' "$dir/log" | head -n 80 >&2 ||
      tail -n 40 "$dir/log" >&2
    printf 'fuzz %s: %s executions in %s s (%s exec/s, %s workers): FINDING, input kept in %s\n' \
      "$name" "$executions" "$elapsed" "$rate" "$workers" "$root/build-fuzz/findings/" >&2
    exit 1
  fi
  printf 'fuzz %s: %s executions in %s s (%s exec/s, %s workers), no findings\n' "$name" "$executions" "$elapsed" \
    "$rate" "$workers"
}

# Leak checks stay off for the driver: the simulated store keeps a log of
# the writes of each sequence, which libFuzzer would count as memory not
# given back on every input and scan the heap for.
fuzz_one tessaloran-fuzz "$root/Host/Fuzz/corpus" "$runs" -max_len=256 -detect_leaks=0
# The engine's seeds hold whole stores (Debian's secure-boot ones are some
# 23 KB of variables).
fuzz_one tessaloran-nvstore-fuzz "$root/build-fuzz/nvstore-corpus" "$nvstore_runs" -max_len=32768
