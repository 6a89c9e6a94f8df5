#!/usr/bin/env bash
# Runs every test executable of the default build under valgrind memcheck and
# fails on any report: invalid access, use of undefined memory (which is also
# how the key comparison is shown not to branch on the key), or a leak.
#
# Each executable runs once, whole, and the executables run side by side.
# A suite that is slow under memcheck takes a bounded case set rather than
# losing tests: it can read TESSALORAN_UNDER_VALGRIND=1, or be given a gtest
# filter in VALGRIND_GTEST_FILTERS below.
#
#   Host/Scripts/test-valgrind.sh [build-dir]     (default: build)
#   VALGRIND_JOBS=N  run N executables at a time (default: nproc)
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
jobs="${VALGRIND_JOBS:-$(nproc)}"

# Executable name -> gtest filter to run under valgrind.
declare -A VALGRIND_GTEST_FILTERS=()

if ! command -v valgrind >/dev/null; then
  echo "test-valgrind: valgrind is not installed" >&2
  exit 1
fi

# The test executables, as CTest knows them: the first word of every test
# command, once each. Tests labelled "script" (the OVMF round trips under
# QEMU) run a shell, not a test executable, and stay out.
mapfile -t executables < <(ctest --test-dir "$build" -N -V -LE script 2>/dev/null |
  sed -n 's/^.*Test command: \([^ ]*\).*$/\1/p' | sort -u)
# Tests that are scripts (the footprint check) run compilers and tools, not
# the project's code: memcheck is for the test executables.
mapfile -t executables < <(for executable in "${executables[@]}"; do
  [ "$(head -c 4 "$executable" 2>/dev/null)" = $'\x7fELF' ] && echo "$executable"
done)
if [ ${#executables[@]} -eq 0 ]; then
  echo "test-valgrind: no tests found in $build (build it first)" >&2
  exit 1
fi

logs="$(mktemp -d "${TMPDIR:-/tmp}/tessaloran-valgrind-XXXXXX")"
trap 'rm -rf "$logs"' EXIT

run_one() {
  local executable="$1" log="$2" filter="$3"
  local args=()
  [ -n "$filter" ] && args+=("--gtest_filter=$filter")
  TESSALORAN_UNDER_VALGRIND=1 valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
    --track-origins=yes --num-callers=30 --quiet "$executable" "${args[@]}" >"$log" 2>&1
}

echo "valgrind memcheck: ${#executables[@]} test executables, $jobs at a time"
start=$SECONDS
for executable in "${executables[@]}"; do
  name="$(basename "$executable")"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  (
    if run_one "$executable" "$logs/$name.log" "${VALGRIND_GTEST_FILTERS[$name]:-}"; then
      echo ok >"$logs/$name.status"
    else
      echo FAILED >"$logs/$name.status"
    fi
  ) &
done
wait

failed=()
for executable in "${executables[@]}"; do
  name="$(basename "$executable")"
  status="$(cat "$logs/$name.status" 2>/dev/null || echo FAILED)"
  printf '  %-7s %s\n' "$status" "$name"
  [ "$status" = ok ] || failed+=("$name")
done

for name in "${failed[@]}"; do
  echo
  echo "==== $name under valgrind (memcheck reports and test failures) ===="
  grep -E '^==[0-9]+==|\[  FAILED  \]|: Failure$|SMM callout' "$logs/$name.log" | head -300 || cat "$logs/$name.log"
done

echo "valgrind memcheck: $((${#executables[@]} - ${#failed[@]})) clean, ${#failed[@]} failed, $((SECONDS - start)) s"
[ ${#failed[@]} -eq 0 ]
