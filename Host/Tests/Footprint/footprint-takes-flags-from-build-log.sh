#!/usr/bin/env bash
# With --flags-from, the footprint compiles each source with the flags of its
# own compiler line in an EDK II build log (here -O0 instead of -Os, which
# shows in the code size), and fails for a source the log has no line for.
#   footprint-takes-flags-from-build-log.sh OUTPUT-DIR
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=$1
mkdir -p "$out"
module=Host/Tests/Footprint/Defects
flags='-g -O0 -fshort-wchar -fno-builtin -Wall -Werror -include AutoGen.h -ffunction-sections -fdata-sections -m64 "-DEFIAPI=__attribute__((ms_abi))" -mno-red-zone -fpie -fno-asynchronous-unwind-tables -flto -DUSING_LTO -std=c++17 -fno-exceptions -fno-rtti'

# A log in the form the build prints: the quoted compiler, the dependency
# file, the flags, then -c, the object and the include folders.
line() { echo "\"gcc\" -MMD -MF /w/Build/OUTPUT/${1%.cpp}.obj.deps $flags -c -o /w/Build/OUTPUT/${1%.cpp}.obj -I/w/$module /w/TessaloranPkg/$module/$1"; }
{
  echo "Building ... FootprintDefects.inf [X64]"
  for source in StaticConstructor.cpp ThreadLocal.cpp UnknownSymbol.cpp Clean.cpp; do line "$source"; done
} >"$out/whole.log"
grep -v UnknownSymbol.cpp "$out/whole.log" >"$out/partial.log"

size_of_clean() { sed -n 's/^  Clean.cpp  *\([0-9]*\) .*/\1/p' <<<"$1"; }
failed=0
fail() { echo "$1"; failed=1; }

builtin=$("$root/Host/Footprint/footprint.sh" -o "$out/builtin" "$module/Defects.inf" 2>&1)
fromlog=$("$root/Host/Footprint/footprint.sh" -o "$out/fromlog" --flags-from "$out/whole.log" "$module/Defects.inf" 2>&1)
grep -q "compile flags from $out/whole.log" <<<"$fromlog" || fail "the report does not name the log: $fromlog"
[ -n "$(size_of_clean "$fromlog")" ] || fail "Clean.cpp not measured with the log's flags: $fromlog"
[ "$(size_of_clean "$builtin")" != "$(size_of_clean "$fromlog")" ] ||
  fail "Clean.cpp has the same code size with -O0 from the log as with the built-in -Os"
grep -q 'FAIL ThreadLocal.cpp carries section' <<<"$fromlog" || fail "the log's flags hid a defect: $fromlog"

partial=$("$root/Host/Footprint/footprint.sh" -o "$out/partial" --flags-from "$out/partial.log" "$module/Defects.inf" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "a log without one source's line: exit $status, not 1"
grep -q "FAIL UnknownSymbol.cpp has no compiler line in $out/partial.log" <<<"$partial" ||
  fail "no FAIL line for the source the log lacks: $partial"

"$root/Host/Footprint/footprint.sh" -o "$out/missing" --flags-from "$out/no-such.log" "$module/Defects.inf" >/dev/null 2>&1
status=$?
[ "$status" -eq 2 ] || fail "a log that cannot be read: exit $status, not 2"
exit $failed
