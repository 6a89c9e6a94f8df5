#!/usr/bin/env bash
# make install's layout works on its own: the tools installed into a prefix
# load the images and module files installed beside them, not those of the
# build tree that made them, so a moved checkout or an installed copy runs.
#
#   installed-tools-find-their-files.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tessaloran-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix/first" >/dev/null
# A copy moved elsewhere is as good as the first.
mv "$prefix/first" "$prefix/moved"
sim=$prefix/moved/bin/tessaloran-sim

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
for file in bin/tessaloran-sim bin/fpconfig bin/tessaloran-soak lib/tessaloran/OrvaneTessaloranSmiServices.so \
  lib/tessaloran/SmiFunctionDispatcher.so lib/tessaloran/TessaloranSmiTool.so \
  share/tessaloran/TessaloranSmiServices.inf share/tessaloran/SmiFunctionDispatcher.inf \
  share/tessaloran/TessaloranPkg.dec; do
  [ -f "$prefix/moved/$file" ] || fail "$file is not installed"
done
grep -q -F -- "--image PATH=$prefix/moved/lib/tessaloran/OrvaneTessaloranSmiServices.so" <<<"$("$sim" --help)" ||
  fail "the installed simulator does not default to its own driver image"
out=$(printf 'status 01\nrecord 000000000001\nboot\ntool query\n' | "$sim" run -)
expected="boot -> EFI_SUCCESS registered=0x85,0x87,0x88,0x8D,0x8E get=2 set=0
tool query -> EFI_SUCCESS
Function 0x88 Result 0x00000000 NONE Status Success"
[ "$out" = "$expected" ] || fail "the installed simulator printed: $out"
[ "$("$prefix/moved/bin/fpconfig" encode --key 0x12345678 --locked)" = 87E2A4C00101 ] || fail "installed fpconfig"
echo "ok: the installed tools, moved, run on their own images"
