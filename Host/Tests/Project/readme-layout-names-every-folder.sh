#!/usr/bin/env bash
# The Layout table of README.md names every folder of the package, and
# names nothing that is not there. A folder is named by a row whose path is
# in it (`Host/Tests/Platform/` names Host/Tests/ and Host/ too) or, in
# the row of a folder above it, by its own name (`Modules/`). Every path a row begins with
# must exist.
#
#   readme-layout-names-every-folder.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
readme=$root/README.md

# The folders of the package: those git tracks files in, with every folder
# above them; outside a git checkout, every folder but builds.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t folders < <(git -C "$root" ls-files | awk -F/ '{
      path = ""
      for (i = 1; i < NF; ++i) { path = path $i "/"; print path }
    }' | sort -u)
else
  mapfile -t folders < <(cd "$root" && find . -mindepth 1 -type d \
      -not -path './.git' -not -path './.git/*' -not -path './build*' | sed 's|^\./||; s|$|/|' | sort -u)
fi

# The rows of the table under "## Layout": first cell and second cell.
mapfile -t rows < <(awk '
    /^## / { in_layout = ($0 == "## Layout") ; next }
    in_layout && /^\| / && !/^\|---/ && !/^\| Path \|/ { print }
  ' "$readme")
if [[ ${#rows[@]} -eq 0 ]]; then
  echo "readme-layout: no table under '## Layout' in README.md" >&2
  exit 1
fi

# Backquoted words of a cell.
quoted() { grep -o '`[^`]*`' <<<"$1" | tr -d '`' || true; }

declare -A named=()       # folder -> 1: it has a row of its own
declare -A mentioned=()   # "parent/|child/" -> 1: the parent's row names the child
failed=0
for row in "${rows[@]}"; do
  IFS='|' read -r _ first second _ <<<"$row"
  mapfile -t paths < <(quoted "$first")
  mapfile -t names < <(quoted "$second")
  for path in "${paths[@]}"; do
    if [[ ! -e $root/$path ]]; then
      echo "readme-layout: README.md names '$path', which does not exist" >&2
      failed=1
    fi
    folder=${path%/*}/
    [[ $path == */* ]] || folder=
    while [[ -n $folder ]]; do
      named[$folder]=1
      [[ $folder == */*/ ]] && folder=${folder%/*/}/ || folder=
    done
    [[ $path == */ ]] || continue
    for name in "${names[@]}"; do
      [[ $name == */ ]] && mentioned["$path|$name"]=1
    done
  done
done

for folder in "${folders[@]}"; do
  [[ -n ${named[$folder]:-} ]] && continue
  child=${folder%/}
  child=${child##*/}/
  parent=${folder%"$child"}
  # The row of the parent folder, or of any folder above it, may name it.
  above=$parent
  found=
  while [[ -n $above && -z $found ]]; do
    [[ -n ${mentioned["$above|$child"]:-} ]] && found=1
    [[ $above == */*/ ]] && above=${above%/*/}/ || above=
  done
  [[ -n $found ]] && continue
  if [[ -n $parent ]]; then
    echo "readme-layout: the Layout table of README.md does not name '$folder'" \
         "(a row of its own, or \`$child\` in the row of '$parent')" >&2
  else
    echo "readme-layout: the Layout table of README.md does not name '$folder' (a row of its own)" >&2
  fi
  failed=1
done
[[ $failed -eq 0 ]] && echo "readme-layout: ${#folders[@]} folders, each named in README.md"
exit $failed
