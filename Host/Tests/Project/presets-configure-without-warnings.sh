#!/usr/bin/env bash
# Every configure preset of Host/CMakePresets.json configures without a CMake
# warning: a cache variable the project never reads (a compiler for a
# language it does not enable), a deprecated call, an optional package not
# found. Each preset is configured afresh in a scratch directory, so the
# builds of this tree are left alone.
#
#   presets-configure-without-warnings.sh
set -euo pipefail

host=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaloran-presets-XXXXXX")
trap 'rm -rf "$work"' EXIT

cd "$host"
mapfile -t presets < <(cmake --list-presets=configure | sed -n 's/^ *"\([^"]*\)".*$/\1/p')
if [[ ${#presets[@]} -eq 0 ]]; then
  echo "presets: cmake lists no configure preset in $host/CMakePresets.json" >&2
  exit 1
fi

failed=0
for preset in "${presets[@]}"; do
  log=$work/$preset.log
  if ! cmake --preset "$preset" -B "$work/$preset" >"$log" 2>&1; then
    echo "presets: '$preset' does not configure:" >&2
    cat "$log" >&2
    failed=1
  elif grep -q -E '^CMake (Deprecation )?Warning' "$log"; then
    echo "presets: '$preset' configures with a warning:" >&2
    grep -E -A8 '^CMake (Deprecation )?Warning' "$log" >&2
    failed=1
  else
    echo "presets: '$preset' configures without a warning"
  fi
done
exit $failed
