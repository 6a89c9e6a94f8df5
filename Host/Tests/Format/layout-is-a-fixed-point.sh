#!/usr/bin/env bash
# Formatting is idempotent: a second run changes nothing, on the house
# layout's fixture and on a copy of every firmware source of the package,
# whatever layout the first run found them in. The layout script alone is a
# fixed point too, so that uncrustify and it never undo each other.
#   layout-is-a-fixed-point.sh WORK-DIR
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
format=$root/Host/Format/format-firmware.sh
work=$1
rm -rf "$work" && mkdir -p "$work/once" || exit 1

cd "$root" || exit 1
mapfile -t sources < <("$format" --list | grep -E '\.(c|cpp|h)$')
[ ${#sources[@]} -gt 0 ] || { echo "format-firmware.sh --list names no source"; exit 1; }
sources+=(Host/Tests/Format/Fixtures/Formatted.cpp Host/Tests/Format/Fixtures/Unformatted.cpp)
for source in "${sources[@]}"; do
  mkdir -p "$work/once/$(dirname "$source")"
  cp "$source" "$work/once/$source"
done

cd "$work/once" || exit 1
"$format" "${sources[@]}" || { echo "the first run failed"; exit 1; }
cp -r "$work/once" "$work/twice"
cd "$work/twice" || exit 1
"$format" "${sources[@]}" || { echo "the second run failed"; exit 1; }
if ! diff -ru "$work/once" "$work/twice"; then
  echo "a second run of format-firmware.sh changed its own output (diff above)"
  exit 1
fi

cp -r "$work/once" "$work/layout-only"
cd "$work/layout-only" || exit 1
python3 "$root/Host/Format/edk2-layout.py" "${sources[@]}" || { echo "edk2-layout.py failed"; exit 1; }
if ! diff -ru "$work/once" "$work/layout-only"; then
  echo "edk2-layout.py changed its own output (diff above)"
  exit 1
fi
