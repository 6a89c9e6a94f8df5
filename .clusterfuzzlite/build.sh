#!/bin/bash -eu
# Builds the fuzz target as ClusterFuzzLite and OSS-Fuzz do: with their
# compilers and flags ($CC, $CXX, $CFLAGS, $CXXFLAGS), their fuzzing engine
# ($LIB_FUZZING_ENGINE) and their folders ($SRC holds the package as
# TessaloranPkg, $WORK is scratch space, $OUT receives what the service
# runs). Into $OUT go the target, the module images it loads (found beside
# the executable), the seed corpus as tessaloran-fuzz_seed_corpus.zip and the
# target's libFuzzer options.
package=$SRC/TessaloranPkg
build=$WORK/tessaloran-build

# CMake takes the compile flags from $CFLAGS and $CXXFLAGS, and links the
# executables and the image with them too, so the sanitizers and coverage
# reach the driver image as well.
cmake -S "$package/Host" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE= \
  -DTESSALORAN_FUZZ=ON -DTESSALORAN_FUZZ_TARGET_ONLY=ON -DBUILD_TESTING=OFF \
  -DTESSALORAN_FREESTANDING_IMAGE=OFF -DTESSALORAN_FUZZING_ENGINE="$LIB_FUZZING_ENGINE"
cmake --build "$build" --target tessaloran-fuzz

cp "$build/bin/tessaloran-fuzz" "$OUT/"
cp "$build"/lib/*.so "$OUT/"
rm -f "$OUT/tessaloran-fuzz_seed_corpus.zip"
(cd "$package/Host/Fuzz/corpus" && zip -q -j "$OUT/tessaloran-fuzz_seed_corpus.zip" ./*)
cat >"$OUT/tessaloran-fuzz.options" <<'OPTIONS'
[libfuzzer]
# Inputs past 256 bytes add calls, not new behaviour.
max_len = 256
# The simulated store keeps a log of every write until the bench replaces
# the platform, which leak detection would report on every input.
detect_leaks = 0
OPTIONS
