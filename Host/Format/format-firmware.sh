#!/usr/bin/env bash
# Lays out the package's firmware sources in the EDK II style, or checks
# that they are: the C++ of Services/, Application/, Include/ and Library/
# with uncrustify (uncrustify.cfg) and then edk2-layout.py, which makes what
# uncrustify cannot; the .inf, .dec, .dsc, .dsc.inc and .fdf.inc files with
# check-metadata.py. The host code is clang-format's (Host/.clang-format).
#
#   format-firmware.sh [FILE...]           rewrites the files (default: the package's)
#   format-firmware.sh --check [FILE...]   prints what would change; exit 1 if anything would
#   format-firmware.sh --list              prints the package's files it lays out, one a line
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

check=0
list=0
case "${1:-}" in
  --check) check=1; shift ;;
  --list) list=1; shift ;;
esac

sources=()
metadata=()
if [ $# -eq 0 ]; then
  cd "$root"
  mapfile -t sources < <(git ls-files -- 'Services/*.cpp' 'Services/*.h' 'Application/*.cpp' 'Application/*.h' \
      'Include/*.h' 'Library/*.cpp' 'Library/*.h')
  mapfile -t metadata < <(git ls-files -- '*.inf' '*.dec' '*.dsc' '*.dsc.inc' '*.fdf.inc' ':!:Host/*')
else
  for file in "$@"; do
    case "$file" in
      *.c | *.cpp | *.h) sources+=("$file") ;;
      *.inf | *.dec | *.dsc | *.dsc.inc | *.fdf.inc) metadata+=("$file") ;;
      *) echo "format-firmware: $file: neither a C/C++ source nor an EDK II metadata file" >&2; exit 2 ;;
    esac
  done
fi

if [ $list -eq 1 ]; then
  printf '%s\n' "${sources[@]}" "${metadata[@]}"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each source in the house layout, as $work/N: uncrustify a file at a time,
# then the layout script over them all at once.
laid_out=()
for index in "${!sources[@]}"; do
  uncrustify -q -c "$here/uncrustify.cfg" -l CPP -f "${sources[$index]}" >"$work/$index"
  laid_out+=("$work/$index")
done
if [ ${#laid_out[@]} -gt 0 ]; then
  python3 "$here/edk2-layout.py" "${laid_out[@]}"
fi

status=0
for index in "${!sources[@]}"; do
  file=${sources[$index]}
  if cmp -s "$file" "$work/$index"; then
    continue
  fi
  if [ $check -eq 1 ]; then
    diff -u --label "$file" --label "$file (laid out)" "$file" "$work/$index" || true
    status=1
  else
    cat "$work/$index" >"$file"
  fi
done

if [ ${#metadata[@]} -gt 0 ]; then
  if [ $check -eq 1 ]; then
    python3 "$here/check-metadata.py" "${metadata[@]}" || status=1
  else
    python3 "$here/check-metadata.py" --fix "${metadata[@]}" || status=1
  fi
fi

if [ $status -ne 0 ] && [ $check -eq 1 ]; then
  echo "format-firmware: the files above are not in the package's layout; make format lays them out" >&2
fi
exit $status
