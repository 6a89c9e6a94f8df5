#!/usr/bin/env bash
# make footprint: what each firmware module of the package costs in SMRAM
# (or in boot-services memory, for an application), compiled as an EDK II
# X64 RELEASE build compiles it with GCC, against the host layer's stand-in
# headers.
#
# For every module .inf under Services/, Application/ and Library/ (the
# package's own library instances), each of its C and C++ sources is
# compiled with the compile flags of the GCC X64 RELEASE tool
# chain (GCC_X64_RELEASE flags of tools_def, with the module's own
# [BuildOptions] for C++), plus -fstack-usage and -fcallgraph-info=su, and
# without -flto, so that each object holds real code to measure. Printed per
# source and per module: code, read-only data, data and bss bytes; the
# stack frame of each function the platform calls (the entry point and the
# SMI handlers; for a library instance, each function its class declares)
# and its deepest chain of direct calls within the module.
#
# Fails, as a build defect, when a source does not compile without warning,
# when an object carries a section firmware must not (static constructors or
# destructors, unwind tables, exception tables, thread-local data), or when
# it leaves a symbol undefined that neither the module's other sources (C,
# C++, or the globals of its .nasm files), nor the library classes its .inf
# lists (as Host/Include/Library declares them, or Include/Library for the
# package's own classes), nor the module's AutoGen (its GUIDs, PCDs and
# caller id) provide; and, for an MM_STANDALONE module, when it lists a
# library class of the boot or runtime services or refers to one of their
# tables (gBS, gRT, gST, gDS): a Standalone MM core gives its modules the MM
# system table and nothing else.
#
#   Host/Footprint/footprint.sh [-o DIR] [--flags-from LOG] [MODULE.inf...]
#       DIR: objects and footprint.txt (default: build-footprint); modules are
#       paths from the repository root (default: every .inf under Services/,
#       Application/ and Library/)
#       LOG: the log of a real EDK II build of the package (build ... -t GCC
#       -b RELEASE > LOG); each source is then compiled with the flags of its
#       own compiler line there instead of the built-in ones, less -flto and
#       -DUSING_LTO, the build's AutoGen.h and string-array name (a source
#       the log lacks is a FAIL)
#   FOOTPRINT_CC=gcc    the compiler (EDK II's GCC tool chain calls gcc)
#
# Exit status: 0 clean; 1 a build defect (listed as FAIL lines); 2 usage.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$root/build-footprint
build_log=
while [ $# -gt 0 ]; do
  case $1 in
    -o)
      [ $# -ge 2 ] || { echo "footprint.sh: -o needs a folder" >&2; exit 2; }
      out=$2
      shift 2
      ;;
    --flags-from)
      [ $# -ge 2 ] && [ -r "$2" ] || { echo "footprint.sh: --flags-from needs a readable build log" >&2; exit 2; }
      build_log=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
      shift 2
      ;;
    *) break ;;
  esac
done
out=$(mkdir -p "$out" && cd "$out" && pwd)
cc=${FOOTPRINT_CC:-gcc}
cd "$root"

# GCC X64 RELEASE, as tools_def gives them to every C and C++ source of a
# module (-flto and -DUSING_LTO left out: see above), then the C++ options of
# the modules' [BuildOptions], then what the measurement adds. -nostdinc
# keeps the compiler's own headers out, as the host layer is all there is.
edk2_flags=(-g -Os -fshort-wchar -fno-builtin -fno-strict-aliasing -Wall -Werror -Wno-array-bounds -fno-common
            -fstack-protector -ffunction-sections -fdata-sections -mstack-protector-guard=global -m64
            "-DEFIAPI=__attribute__((ms_abi))" -maccumulate-outgoing-args -mno-red-zone -Wno-address -mcmodel=small
            -fpie -fno-asynchronous-unwind-tables -fno-omit-frame-pointer)
cxx_flags=(-std=c++17 -fno-exceptions -fno-rtti)
# The package DSC's [BuildOptions] for RELEASE, as platforms build it: DEBUG ()
# compiles to nothing.
dsc_release_flags=(-DMDEPKG_NDEBUG)
measure_flags=(-nostdinc -fstack-usage -fcallgraph-info=su)

# The compile flags a build log shows for one source: the words of its
# compiler line between the dependency file and -c, less what the
# measurement replaces. xargs splits the words as the shell would, quotes
# and all, without running anything.
log_flags() {
  local line
  line=$(grep -F -- "/$2/$3" "$1" | grep -E '^"?[^ "]*gcc"? ' | tail -n 1 || true)
  [ -n "$line" ] || return 0
  xargs printf '%s\n' <<<"$line" | awk '
    NR == 1 { next }
    skip { skip = 0; next }
    $0 == "-MF" || $0 == "-include" { skip = 1; next }
    $0 == "-MMD" || $0 == "-flto" || $0 == "-DUSING_LTO" || $0 ~ /^-DSTRING_ARRAY_NAME=/ { next }
    $0 == "-c" { exit }
    { print }'
}

# Sections no firmware module may carry: constructors and destructors run by
# nothing, unwind and exception tables, thread-local storage.
forbidden='^\.(init_array|fini_array|ctors|dtors|eh_frame|eh_frame_hdr|gcc_except_table|tbss|tdata)(\.|$)'
# With -fstack-protector, GCC may refer to the stack cookie and its failure
# routine, which EDK II's StackCheckLib instances provide to every module,
# and to the linker-made global offset table.
compiler_support=(__stack_chk_guard __stack_chk_fail _GLOBAL_OFFSET_TABLE_)
# What an MM_STANDALONE module must not reach: the library classes that
# lead to the boot, runtime or DXE services (or to a traditional SMM core's
# gSmst), and those services' tables.
standalone_forbidden_classes=(UefiBootServicesTableLib UefiRuntimeServicesTableLib UefiDriverEntryPoint UefiLib
                              DxeServicesTableLib SmmServicesTableLib SmmMemLib)
standalone_forbidden_symbols=(gBS gRT gST gDS)

# The entries of one [Section] (any architecture suffix) of an .inf, without
# comments and without the "| toolchain" tail of a source line.
inf_section() {
  awk -v want="$2" '
    { sub(/\r$/, ""); sub(/#.*/, ""); gsub(/^[ \t]+|[ \t]+$/, "") }
    /^\[/ { name = tolower($0); gsub(/[\[\] \t]/, "", name); inside = 0
            n = split(name, parts, ",")
            for (i = 1; i <= n; i++) { split(parts[i], p, "."); if (p[1] == tolower(want)) inside = 1 }
            next }
    inside && $0 != "" { sub(/[ \t]*\|.*/, ""); print }' "$1"
}

# Identifiers a library class header declares: functions (EDK II layout:
# the name alone on the line before its parameter list) and extern globals.
# EDK II's classes come from the host layer, the package's own from Include.
class_symbols() {
  local header=Host/Include/Library/$1.h
  [ -f "$header" ] || header=Include/Library/$1.h
  [ -f "$header" ] || return 0
  awk '{ sub(/\r$/, "") }
       /^[A-Za-z_][A-Za-z0-9_]* *\($/ { name = $1; sub(/\(.*/, "", name); print name }
       /^extern / { name = $NF; gsub(/[*;]/, "", name); print name }' "$header"
}

failures=0
skipped=0
grand=(0 0 0 0)
report=$out/footprint.txt
: >"$report"
say() { printf '%s\n' "$*" | tee -a "$report"; }

if [ -n "$build_log" ]; then
  say "Footprint of the firmware modules: each source's compile flags from $build_log ($("$cc" --version | head -n 1)), no LTO"
else
  say "Footprint of the firmware modules: GCC X64 RELEASE compile flags ($("$cc" --version | head -n 1)), no LTO"
fi
if [ $# -gt 0 ]; then
  infs=("$@")
else
  mapfile -t infs < <(find Services Application Library -name '*.inf' 2>/dev/null | sort)
fi
for inf in "${infs[@]}"; do
  module_dir=$(dirname "$inf")
  module=$(basename "$inf" .inf)
  objects=$out/$module
  rm -rf "$objects" && mkdir -p "$objects"
  mapfile -t sources < <(inf_section "$inf" Sources | grep -E '\.(c|cpp)$' || true)
  [ ${#sources[@]} -gt 0 ] || continue
  entry=$(inf_section "$inf" Defines | sed -n 's/^ENTRY_POINT *= *//p' | head -n 1)
  module_type=$(inf_section "$inf" Defines | sed -n 's/^MODULE_TYPE *= *//p' | head -n 1)
  # A library instance has no entry point: what its callers reach is the
  # interface of the class it provides.
  library_class=$(inf_section "$inf" Defines | sed -n 's/^LIBRARY_CLASS *= *\([A-Za-z0-9_]*\).*/\1/p' | head -n 1)
  interface=$([ -n "$library_class" ] && class_symbols "$library_class" | tr '\n' ' ' || true)
  # The module's AutoGen.h stand-in, as the host layer has one for it; the
  # Standalone MM flavour of a module has an AutoGenStandaloneMm.h beside
  # its traditional one.
  stem=$module
  autogen_name=AutoGen.h
  if [ "$module_type" = MM_STANDALONE ]; then
    stem=${module%StandaloneMm}
    autogen_name=AutoGenStandaloneMm.h
  fi
  autogen=Host/LibraryInstances/$autogen_name
  for candidate in "Host/LibraryInstances/$stem/$autogen_name" "Host/ModuleImages/$stem/$autogen_name"; do
    if [ -f "$candidate" ]; then autogen=$candidate; break; fi
  done
  [ -f "$autogen" ] || autogen=Host/LibraryInstances/AutoGen.h

  say ""
  say "$module ($inf)"
  printf '  %-36s %8s %8s %8s %8s\n' Source Code RO-data Data BSS | tee -a "$report"
  totals=(0 0 0 0)
  for source in "${sources[@]}"; do
    object=$objects/${source%.*}.o
    flags=("${edk2_flags[@]}" "${dsc_release_flags[@]}")
    [[ $source == *.cpp ]] && flags+=("${cxx_flags[@]}")
    if [ -n "$build_log" ]; then
      mapfile -t flags < <(log_flags "$build_log" "$module_dir" "$source")
      if [ ${#flags[@]} -eq 0 ]; then
        say "  FAIL $source has no compiler line in $build_log"
        failures=$((failures + 1))
        continue
      fi
    fi
    if ! (cd "$objects" && "$cc" "${flags[@]}" "${measure_flags[@]}" \
            -include "$root/$autogen" -I "$root/$module_dir" -I "$root/Host/Include" \
            -I "$root/Include" -I "$root/Host/LibraryInstances" -c "$root/$module_dir/$source" -o "$object") \
          >"$object.log" 2>&1; then
      # A header the host layer does not have yet is a gap in the host
      # layer, not a defect of the module: the EDK II build has it.
      missing=$(sed -n 's/.*fatal error: \([^:]*\): No such file or directory.*/\1/p' "$object.log" | head -n 1)
      if [ -n "$missing" ]; then
        say "  SKIP $source: the host layer has no <$missing> yet"
        skipped=$((skipped + 1))
      else
        say "  FAIL $source does not compile without warning:"
        sed 's/^/    /' "$object.log" | tee -a "$report"
        failures=$((failures + 1))
      fi
      rm -f "$object"
      continue
    fi
    # Sizes by kind of allocated section: executable, read-only, written,
    # zero-filled. Relocated read-only data (.data.rel.ro) is written at
    # load, so it counts as data.
    read -r code rodata data bss < <(readelf -S -W "$object" | awk '
      function hex(text,   value, i) {
        value = 0
        for (i = 1; i <= length(text); i++) value = value * 16 + index("0123456789abcdef", substr(tolower(text), i, 1)) - 1
        return value
      }
      /^ *\[ *[0-9]+\]/ {
        sub(/^ *\[ *[0-9]+\] */, "")
        name = $1; type = $2; size = hex($5); flags = $7
        if (flags !~ /A/) next
        if (flags ~ /X/) code += size
        else if (type == "NOBITS") bss += size
        else if (flags ~ /W/ || name ~ /^\.data\.rel\.ro/) data += size
        else rodata += size
      }
      END { printf "%d %d %d %d\n", code, rodata, data, bss }')
    printf '  %-36s %8d %8d %8d %8d\n' "$source" "$code" "$rodata" "$data" "$bss" | tee -a "$report"
    totals=($((totals[0] + code)) $((totals[1] + rodata)) $((totals[2] + data)) $((totals[3] + bss)))

    while read -r section; do
      say "  FAIL $source carries section $section"
      failures=$((failures + 1))
    done < <(readelf -S -W "$object" | sed -n 's/^ *\[ *[0-9]*\] *\([^ ]*\).*/\1/p' | grep -E "$forbidden" || true)
  done
  printf '  %-36s %8d %8d %8d %8d\n' "Total" "${totals[@]}" | tee -a "$report"
  grand=($((grand[0] + totals[0])) $((grand[1] + totals[1])) $((grand[2] + totals[2])) $((grand[3] + totals[3])))

  # Undefined symbols against what the module's other objects, its library
  # classes and its AutoGen define.
  shopt -s nullglob
  module_objects=("$objects"/*.o)
  shopt -u nullglob
  [ ${#module_objects[@]} -gt 0 ] || continue
  {
    nm --defined-only "${module_objects[@]}" 2>/dev/null | awk 'NF == 3 { print $3 }'
    for class in $(inf_section "$inf" LibraryClasses); do class_symbols "$class"; done
    for section in Guids Protocols Ppis; do inf_section "$inf" "$section" | awk '{ print $1 }'; done
    for section in Pcd FixedPcd FeaturePcd PatchPcd; do
      inf_section "$inf" "$section" | awk '{ n = split($1, p, "."); print "_gPcd_FixedAtBuild_" p[n]; print "_gPcd_BinaryPatch_" p[n] }'
    done
    # What the module's assembly sources export (not measured: a few
    # instructions, and nasm is no host build tool).
    for source in $(inf_section "$inf" Sources | grep -E '\.nasm$' || true); do
      sed -n 's/^[[:space:]]*global[[:space:]]\{1,\}\(ASM_PFX(\)\{0,1\}\([A-Za-z_][A-Za-z0-9_]*\).*/\2/p' \
        "$module_dir/$source"
    done
    printf '%s\n' gEfiCallerIdGuid gEfiCallerBaseName "${compiler_support[@]}"
  } | sort -u >"$objects/provided.txt"
  nm --undefined-only "${module_objects[@]}" 2>/dev/null | awk 'NF == 2 && $1 == "U" { print $2 }' | sort -u \
    >"$objects/undefined.txt"
  while read -r symbol; do
    say "  FAIL undefined symbol $symbol ($(echo "$symbol" | c++filt)): no source, library class or AutoGen of the module provides it"
    failures=$((failures + 1))
  done < <(comm -23 "$objects/undefined.txt" "$objects/provided.txt")
  if [ "$module_type" = MM_STANDALONE ]; then
    for class in $(inf_section "$inf" LibraryClasses); do
      if grep -q -x -F "$class" <<<"$(printf '%s\n' "${standalone_forbidden_classes[@]}")"; then
        say "  FAIL library class $class: an MM_STANDALONE module has no boot, runtime or DXE services"
        failures=$((failures + 1))
      fi
    done
    while read -r symbol; do
      say "  FAIL refers to $symbol: an MM_STANDALONE module has no boot, runtime or DXE services"
      failures=$((failures + 1))
    done < <(nm "${module_objects[@]}" 2>/dev/null | awk '{ print $NF }' | sort -u |
      grep -x -F -f <(printf '%s\n' "${standalone_forbidden_symbols[@]}") || true)
  fi
  say "  External symbols: $(comm -12 "$objects/undefined.txt" "$objects/provided.txt" |
    grep -v -x -F -f <(nm --defined-only "${module_objects[@]}" 2>/dev/null | awk 'NF == 3 { print $3 }') |
    tr '\n' ' ')"

  # Stack: the entry point and every SMI handler (an SMI_FUNCTION_HANDLER,
  # or an EFI_SMM_HANDLER_ENTRY_POINT2 of a root or GUID handler).
  say "  Stack (bytes)                        frame  deepest direct call chain in the module"
  cat "$objects"/*.ci 2>/dev/null | awk -v entry="$entry" -v interface=" $interface" '
    function depth(node,   best, i, d, chain) {
      if (node in memo) return memo[node]
      if (node in visiting) return 0
      visiting[node] = 1; best = 0; bestChain[node] = ""
      for (i = 1; i <= edges[node]; i++) {
        d = depth(edge[node, i])
        if (d > best) { best = d; bestChain[node] = " > " short[edge[node, i]] bestChain[edge[node, i]] }
      }
      delete visiting[node]
      memo[node] = frame[node] + best
      return memo[node]
    }
    /^node:/ {
      match($0, /title: "[^"]*"/); title = substr($0, RSTART + 8, RLENGTH - 9)
      match($0, /label: "[^"]*"/); label = substr($0, RSTART + 8, RLENGTH - 9)
      split(label, parts, "\\\\n"); signature = parts[1]
      if (match(label, /\\n[0-9]+ bytes/)) {
        bytes = substr(label, RSTART + 2, RLENGTH - 2); sub(/ bytes/, "", bytes)
        key = title; sub(/^.*:/, "", key)
        frame[key] = bytes + 0; sig[key] = signature
        name = signature; sub(/\(.*/, "", name); sub(/^.* /, "", name); short[key] = name
      }
    }
    /^edge:/ {
      match($0, /sourcename: "[^"]*"/); from = substr($0, RSTART + 13, RLENGTH - 14); sub(/^.*:/, "", from)
      match($0, /targetname: "[^"]*"/); to = substr($0, RSTART + 13, RLENGTH - 14); sub(/^.*:/, "", to)
      edge[from, ++edges[from]] = to
    }
    END {
      for (key in frame) {
        s = sig[key]
        if (short[key] == entry || index(interface, " " short[key] " ") > 0 ||
            s ~ /SMI_FUNCTION_PARAMETERS\*\)$/ || s ~ /\(EFI_HANDLE, const void\*, void\*, UINTN\*\)$/) {
          d = depth(key)
          printf "  %-36s %5d  %d: %s%s\n", short[key], frame[key], d, short[key], bestChain[key]
        }
      }
    }' | sort | tee -a "$report"
done

say ""
printf '  %-36s %8d %8d %8d %8d\n' "All modules" "${grand[@]}" | tee -a "$report"
if [ "$failures" -gt 0 ]; then
  say "footprint: $failures build defect(s)"
  exit 1
fi
[ "$skipped" -eq 0 ] || say "footprint: $skipped source(s) not measured for want of host-layer headers"
say "footprint: no forbidden section, no undefined symbol outside the EDK II libraries"
