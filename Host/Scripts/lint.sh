#!/usr/bin/env bash
# Static analysis of the package: clang-tidy (checks in /.clang-tidy) and
# cppcheck (suppressions in Host/Scripts/cppcheck-suppressions.txt), both with
# the compile commands of the default build, so the firmware module is
# analysed with the flags the driver image is built with. Zero findings
# expected; every finding is printed as file:line and the script fails.
#
#   Host/Scripts/lint.sh [folder...]    only sources under these folders
#                                       (relative to the repository root);
#                                       headers are checked where included
#   LINT_BUILD=dir                      compile commands from dir (default: build)
#   LINT_JOBS=N                         clang-tidy processes (default: nproc)
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${LINT_BUILD:-$repo/build}" && pwd)"
jobs="${LINT_JOBS:-$(nproc)}"
database="$build/compile_commands.json"

for tool in clang-tidy cppcheck; do
  if ! command -v "$tool" >/dev/null; then
    echo "lint: $tool is not installed" >&2
    exit 1
  fi
done
if [ ! -f "$database" ]; then
  echo "lint: no $database (configure the default preset first)" >&2
  exit 1
fi

# Sources of the repository that the build compiles, optionally narrowed to
# the folders given.
mapfile -t sources < <(sed -n 's/^  "file": "\(.*\)",\{0,1\}$/\1/p' "$database" | sort -u |
  grep "^$repo/" | grep -v "^$build/")
if [ $# -gt 0 ]; then
  selected=()
  for source in "${sources[@]}"; do
    for folder in "$@"; do
      folder="${folder%/}"
      if [[ "$source" == "$repo/$folder/"* ]]; then
        selected+=("$source")
        break
      fi
    done
  done
  sources=("${selected[@]+"${selected[@]}"}")
fi
if [ ${#sources[@]} -eq 0 ]; then
  echo "lint: no sources to check" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/tessaloran-lint-XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "lint: clang-tidy on ${#sources[@]} sources"
printf '%s\n' "${sources[@]}" |
  xargs -P "$jobs" -I{} sh -c 'clang-tidy -p "$1" --quiet "$2" >"$3/tidy.$(echo "$2" | md5sum | cut -c1-12)" 2>/dev/null || true' \
    sh "$build" {} "$work"
# A header included by several sources reports once.
cat "$work"/tidy.* 2>/dev/null | grep -E '^/.*:[0-9]+:[0-9]+: (warning|error):' | sed "s|^$repo/||" | sort -u \
  >"$work/tidy-findings" || true

echo "lint: cppcheck on the same sources"
file_filters=()
for source in "${sources[@]}"; do file_filters+=("--file-filter=$source"); done
cppcheck --project="$database" "${file_filters[@]}" --enable=warning,style,performance,portability \
  --library=googletest --std=c++17 --inline-suppr --suppressions-list="$repo/Host/Scripts/cppcheck-suppressions.txt" \
  --quiet -j "$jobs" --template='{file}:{line}:{column}: {severity}: {message} [{id}]' 2>"$work/cppcheck-raw" || true
grep -E '^/.*:[0-9]+:[0-9]+: ' "$work/cppcheck-raw" | sed "s|^$repo/||" | sort -u >"$work/cppcheck-findings" || true

tidy_count=$(wc -l <"$work/tidy-findings")
cppcheck_count=$(wc -l <"$work/cppcheck-findings")
if [ "$tidy_count" -gt 0 ]; then
  echo "clang-tidy findings:"
  sed 's/^/  /' "$work/tidy-findings"
fi
if [ "$cppcheck_count" -gt 0 ]; then
  echo "cppcheck findings:"
  sed 's/^/  /' "$work/cppcheck-findings"
fi
# cppcheck reports its own failures (a file it cannot parse) without a location.
if grep -qE '^(cppcheck|nofile)|: error: .*\[(syntaxError|internalError|preprocessorErrorDirective)\]' "$work/cppcheck-raw"; then
  echo "cppcheck could not analyse everything:"
  sed 's/^/  /' "$work/cppcheck-raw"
  exit 1
fi
echo "lint: $tidy_count clang-tidy and $cppcheck_count cppcheck findings"
[ "$tidy_count" -eq 0 ] && [ "$cppcheck_count" -eq 0 ]
