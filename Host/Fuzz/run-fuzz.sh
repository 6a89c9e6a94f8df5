#!/usr/bin/env bash
# A bounded libFuzzer run of the driver against its reference model.
#   Host/Fuzz/run-fuzz.sh [SECONDS]      (default 60; `make fuzz FUZZ_SECONDS=N`)
# Runs build-fuzz/bin/tessaloran-fuzz on a throw-away copy of the seed
# corpus for SECONDS, then prints the executions, the time and the executions
# per second. FUZZ_WORKERS=N runs N fuzzing processes side by side (libFuzzer
# fork mode). Exits non-zero when the fuzzer finds anything; the input that
# did it is kept in build-fuzz/findings/.
set -euo pipefail

seconds=${1:-60}
workers=${FUZZ_WORKERS:-1}
if ! [[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 ]]; then
  echo "run-fuzz.sh: SECONDS must be a positive whole number, not '$seconds'" >&2
  exit 2
fi
if ! [[ $workers =~ ^[0-9]+$ && $workers -gt 0 ]]; then
  echo "run-fuzz.sh: FUZZ_WORKERS must be a positive whole number, not '$workers'" >&2
  exit 2
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
target=$root/build-fuzz/bin/tessaloran-fuzz
if [[ ! -x $target ]]; then
  echo "run-fuzz.sh: $target is not built; run 'make fuzz' or build the fuzz preset" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaloran-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$root/build-fuzz/findings"
cp "$root/Host/Fuzz/corpus/"* "$work/corpus/"

# Leak checks stay off: the simulated store keeps a log of every write until
# the bench replaces the platform, which libFuzzer would take for a leak on
# every input and scan the heap for.
options=(-max_total_time="$seconds" -max_len=256 -detect_leaks=0 -print_final_stats=1
         -artifact_prefix="$root/build-fuzz/findings/")
# Several workers are independent processes on one shared corpus, each
# writing its own fuzz-N.log.
if [[ $workers -gt 1 ]]; then options+=(-jobs="$workers" -workers="$workers"); fi

start=$(date +%s.%N)
status=0
(cd "$work" && "$target" "${options[@]}" "$work/corpus") >"$work/log" 2>&1 || status=$?
end=$(date +%s.%N)
cat "$work"/fuzz-*.log >>"$work/log" 2>/dev/null || true

executions=$(awk '/^stat::number_of_executed_units:/ { total += $2 } END { print total + 0 }' "$work/log")
elapsed=$(awk -v start="$start" -v end="$end" 'BEGIN { printf "%.1f", end - start }')
rate=$(awk -v n="$executions" -v t="$elapsed" 'BEGIN { printf "%.0f", (t > 0 ? n / t : 0) }')

if [[ $status -ne 0 ]] || grep -q -E '^==[0-9]+==ERROR|SUMMARY: |driver and model diverge' "$work/log"; then
  grep -E -A40 'driver and model diverge|==ERROR|SUMMARY' "$work/log" | head -n 80 >&2 || tail -n 40 "$work/log" >&2
  printf 'fuzz: %s executions in %s s (%s exec/s, %s workers): FINDING, input kept in %s\n' \
    "$executions" "$elapsed" "$rate" "$workers" "$root/build-fuzz/findings/" >&2
  exit 1
fi
printf 'fuzz: %s executions in %s s (%s exec/s, %s workers), no findings\n' "$executions" "$elapsed" "$rate" \
  "$workers"
