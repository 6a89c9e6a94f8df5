#!/usr/bin/env bash
# The firmware format check refuses a source laid out badly and names it;
# formatting a copy gives the house layout exactly (Fixtures/Formatted.cpp:
# parameter and argument columns, the brace after a multi-line condition,
# the columns of tables of one-line and of multi-line rows and of values,
# braces added, declarations aligned, comments and strings
# untouched), and the check passes on that.
#   check-refuses-a-badly-laid-out-source.sh WORK-DIR
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
format=$here/../../Format/format-firmware.sh
work=$1
rm -rf "$work" && mkdir -p "$work" || exit 1

cp "$here/Fixtures/Unformatted.cpp" "$work/Example.cpp"
output=$("$format" --check "$work/Example.cpp" 2>&1)
status=$?
if [ $status -ne 1 ] || ! grep -q "^--- $work/Example.cpp\$" <<<"$output"; then
  echo "format-firmware.sh --check exited $status on a badly laid out source, saying:"
  echo "$output"
  exit 1
fi

"$format" "$work/Example.cpp" || { echo "format-firmware.sh failed on the fixture"; exit 1; }
if ! diff -u "$here/Fixtures/Formatted.cpp" "$work/Example.cpp"; then
  echo "formatting the fixture did not give Fixtures/Formatted.cpp (diff above)"
  exit 1
fi

output=$("$format" --check "$work/Example.cpp" 2>&1) || {
  echo "format-firmware.sh --check refused its own layout:"
  echo "$output"
  exit 1
}
