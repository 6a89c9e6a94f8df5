#!/bin/bash -eu
# Builds the fuzz targets as ClusterFuzzLite and OSS-Fuzz do: with their
# compilers and flags ($CC, $CXX, $CFLAGS, $CXXFLAGS), their fuzzing engine
# ($LIB_FUZZING_ENGINE) and their folders ($SRC holds the package as
# TessaloranPkg, $WORK is scratch space, $OUT receives what the service
# runs). Into $OUT go, for each target, the executable, its seed corpus as
# TARGET_seed_corpus.zip and its libFuzzer options as TARGET.options, and
# the module images the driver's target loads (found beside the
# executable). The two targets: tessaloran-fuzz, the driver on the
# simulated SMM platform against its reference model, and
# tessaloran-nvstore-fuzz, the NV store engine on images and operations.
package=$SRC/TessaloranPkg
build=$WORK/tessaloran-build

# CMake takes the compile flags from $CFLAGS and $CXXFLAGS, and links the
# executables and the image with them too, so the sanitizers and coverage
# reach the driver image as well.
cmake -S "$package/Host" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE= \
  -DTESSALORAN_FUZZ=ON -DTESSALORAN_FUZZ_TARGET_ONLY=ON -DBUILD_TESTING=OFF \
  -DTESSALORAN_FREESTANDING_IMAGE=OFF -DTESSALORAN_FUZZING_ENGINE="$LIB_FUZZING_ENGINE"
# The engine's seed corpus is written by the build, from its own images and
# the OVMF stores installed in /usr/share/OVMF.
cmake --build "$build" --target tessaloran-fuzz tessaloran-nvstore-fuzz

cp "$build/bin/tessaloran-fuzz" "$build/bin/tessaloran-nvstore-fuzz" "$OUT/"
cp "$build"/lib/*.so "$OUT/"
rm -f "$OUT/tessaloran-fuzz_seed_corpus.zip" "$OUT/tessaloran-nvstore-fuzz_seed_corpus.zip"
(cd "$package/Host/Fuzz/corpus" && zip -q -j "$OUT/tessaloran-fuzz_seed_corpus.zip" ./*)
(cd "$build/nvstore-corpus" && zip -q -j "$OUT/tessaloran-nvstore-fuzz_seed_corpus.zip" ./*)
cat >"$OUT/tessaloran-fuzz.options" <<'OPTIONS'
[libfuzzer]
# Inputs past 256 bytes add calls, not new behaviour.
max_len = 256
# The simulated store keeps a log of the writes of each sequence, which
# leak detection would count as memory not given back on every input.
detect_leaks = 0
OPTIONS
cat >"$OUT/tessaloran-nvstore-fuzz.options" <<'OPTIONS'
[libfuzzer]
# The seeds hold whole stores: Debian's secure-boot ones carry some 23 KB of
# variables.
max_len = 32768
OPTIONS
