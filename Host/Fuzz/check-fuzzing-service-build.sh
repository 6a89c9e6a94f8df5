#!/usr/bin/env bash
# Runs .clusterfuzzlite/build.sh as a fuzzing service would, then runs each
# target it built, briefly, on its own seed corpus.
#
# The variables are set as ClusterFuzzLite and OSS-Fuzz set them for a
# libFuzzer build with AddressSanitizer and UndefinedBehaviorSanitizer:
# clang, their compile flags with -fsanitize=fuzzer-no-link,
# LIB_FUZZING_ENGINE=-fsanitize=fuzzer, and SRC, WORK and OUT in a temporary
# folder (SRC holds the package as TessaloranPkg). The service's own clang
# also builds C++ against libc++; here the system's libstdc++ stands in.
# Each target then runs from a folder of its own with the build folder gone,
# as on the service's machines, so the driver's target must find its images
# in OUT.
#
#   Host/Fuzz/check-fuzzing-service-build.sh [RUNS]    (default 2000 inputs each)
set -euo pipefail

runs=${1:-2000}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessaloran-fuzzing-service-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/src" "$scratch/work" "$scratch/out" "$scratch/run"
ln -s "$root" "$scratch/src/TessaloranPkg"
cp "$root/.clusterfuzzlite/build.sh" "$scratch/src/build.sh"

flags="-O1 -fno-omit-frame-pointer -gline-tables-only -DFUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION"
flags+=" -fsanitize=address -fsanitize-address-use-after-scope"
flags+=" -fsanitize=array-bounds,bool,builtin,enum,float-divide-by-zero,function,integer-divide-by-zero,null,object-size,return,returns-nonnull-attribute,shift,signed-integer-overflow,unsigned-integer-overflow,unreachable,vla-bound,vptr"
flags+=" -fno-sanitize-recover=array-bounds,bool,builtin,enum,float-divide-by-zero,function,integer-divide-by-zero,null,object-size,return,returns-nonnull-attribute,shift,signed-integer-overflow,unreachable,vla-bound,vptr"
flags+=" -fsanitize=fuzzer-no-link"

start=$SECONDS
if ! (cd "$scratch/src/TessaloranPkg" &&
      env CC=clang CXX=clang++ CFLAGS="$flags" CXXFLAGS="$flags" LIB_FUZZING_ENGINE=-fsanitize=fuzzer \
        SRC="$scratch/src" WORK="$scratch/work" OUT="$scratch/out" SANITIZER=address FUZZING_ENGINE=libfuzzer \
        ARCHITECTURE=x86_64 bash -eu "$scratch/src/build.sh") >"$scratch/build.log" 2>&1; then
  grep -E "error:|FAILED:" "$scratch/build.log" | sort -u | head -n 40 >&2 || tail -n 40 "$scratch/build.log" >&2
  echo "fuzzing-service build: build.sh failed" >&2
  exit 1
fi

# The service runs OUT on other machines: the build folder is gone there.
rm -rf "$scratch/work"

summary=()
for target in tessaloran-fuzz tessaloran-nvstore-fuzz; do
  for file in "$target" "${target}_seed_corpus.zip" "$target.options"; do
    [ -e "$scratch/out/$file" ] || { echo "fuzzing-service build: build.sh left no $file in OUT" >&2; exit 1; }
  done
  mkdir -p "$scratch/run/$target/corpus"
  (cd "$scratch/run/$target/corpus" && unzip -q "$scratch/out/${target}_seed_corpus.zip")
  seeds=$(find "$scratch/run/$target/corpus" -type f | wc -l)

  # The options file, as the service turns it into flags.
  mapfile -t options < <(sed -n 's/^\([a-z_]*\) *= *\(.*\)$/-\1=\2/p' "$scratch/out/$target.options")
  if ! (cd "$scratch/run/$target" && env -u TESSALORAN_IMAGE -u TESSALORAN_DISPATCHER_IMAGE "$scratch/out/$target" \
          "${options[@]}" -runs="$runs" -print_final_stats=1 corpus) >"$scratch/run/$target.log" 2>&1; then
    grep -E -A40 'driver and model diverge|invariant broken|==ERROR|terminate called|cannot load|SUMMARY' \
      "$scratch/run/$target.log" | head -n 80 >&2 ||
      tail -n 40 "$scratch/run/$target.log" >&2
    echo "fuzzing-service build: $target failed on its seed corpus" >&2
    exit 1
  fi
  executed=$(awk '/^stat::number_of_executed_units:/ { print $2 }' "$scratch/run/$target.log")
  summary+=("$target ($seeds seeds, $executed runs)")
done
echo "fuzzing-service build: build.sh built both targets, their seed corpora and options; from OUT," \
  "${summary[0]} and ${summary[1]}, no findings ($((SECONDS - start)) s)"
