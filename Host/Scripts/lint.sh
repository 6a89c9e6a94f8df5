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
#
# Sources that only the fuzz build compiles (the libFuzzer target) are
# checked with build-fuzz's compile commands when that build exists.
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

# Sources of the repository that a build compiles, optionally narrowed to
# the folders given.
sources_of() {
  # Assembly sources (the OS caller's one instruction sequence) are not C++.
  sed -n 's/^  "file": "\(.*\)",\{0,1\}$/\1/p' "$1" | sort -u | grep "^$repo/" | grep -v "^$repo/build" |
    grep -v '\.S$' || true
}
in_selected_folders() {
  local source="$1" folder
  [ ${#folders[@]} -eq 0 ] && return 0
  for folder in "${folders[@]}"; do
    [[ "$source" == "$repo/${folder%/}/"* ]] && return 0
  done
  return 1
}
folders=("$@")

# One line per source: the build directory whose compile commands to use,
# a tab, the source.
pairs=()
declare -A seen=()
databases=("$build")
# A fuzz build configured before a source moved or a header was added would
# name files that are gone and miss include paths: configure it again first.
if [ -z "${LINT_BUILD:-}" ] && [ -f "$repo/build-fuzz/compile_commands.json" ]; then
  (cd "$repo/Host" && cmake --preset fuzz >/dev/null)
  databases+=("$repo/build-fuzz")
fi
for database_dir in "${databases[@]}"; do
  while IFS= read -r source; do
    [ -n "$source" ] || continue
    [ -n "${seen[$source]:-}" ] && continue
    in_selected_folders "$source" || continue
    seen[$source]=1
    pairs+=("$database_dir"$'\t'"$source")
  done < <(sources_of "$database_dir/compile_commands.json")
done
if [ ${#pairs[@]} -eq 0 ]; then
  echo "lint: no sources to check" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/tessaloran-lint-XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "lint: clang-tidy on ${#pairs[@]} sources"
printf '%s\n' "${pairs[@]}" |
  xargs -P "$jobs" -I{} sh -c '
    database="${1%%	*}"; source="${1#*	}"
    clang-tidy -p "$database" --quiet "$source" >"$2/tidy.$(echo "$source" | md5sum | cut -c1-12)" 2>/dev/null || true
  ' sh {} "$work"
# A header included by several sources reports once.
cat "$work"/tidy.* 2>/dev/null | grep -E '^/.*:[0-9]+:[0-9]+: (warning|error):' | sed "s|^$repo/||" | sort -u \
  >"$work/tidy-findings" || true

echo "lint: cppcheck on the same sources"
: >"$work/cppcheck-raw"
for database_dir in "${databases[@]}"; do
  file_filters=()
  for pair in "${pairs[@]}"; do
    [ "${pair%%$'\t'*}" = "$database_dir" ] && file_filters+=("--file-filter=${pair#*$'\t'}")
  done
  [ ${#file_filters[@]} -gt 0 ] || continue
  cppcheck --project="$database_dir/compile_commands.json" "${file_filters[@]}" \
    --enable=warning,style,performance,portability --library=googletest --std=c++17 --inline-suppr \
    --suppressions-list="$repo/Host/Scripts/cppcheck-suppressions.txt" --quiet -j "$jobs" \
    --template='{file}:{line}:{column}: {severity}: {message} [{id}]' 2>>"$work/cppcheck-raw" || true
done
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
