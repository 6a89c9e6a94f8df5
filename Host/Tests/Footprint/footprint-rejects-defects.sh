#!/usr/bin/env bash
# The footprint check fails on each build defect of the fixture modules, and
# on nothing in the clean source of the first.
#   footprint-rejects-defects.sh OUTPUT-DIR
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
output=$("$root/Host/Footprint/footprint.sh" -o "$1" Host/Tests/Footprint/Defects/Defects.inf \
  Host/Tests/Footprint/Defects/StandaloneMmDefects.inf 2>&1)
status=$?

expected="  FAIL StaticConstructor.cpp carries section .init_array
  FAIL ThreadLocal.cpp carries section .tbss.mPerThread
  FAIL undefined symbol AllocatePool (AllocatePool): no source, library class or AutoGen of the module provides it
  FAIL undefined symbol gUndeclaredGuid (gUndeclaredGuid): no source, library class or AutoGen of the module provides it
  FAIL library class UefiBootServicesTableLib: an MM_STANDALONE module has no boot, runtime or DXE services
  FAIL refers to gBS: an MM_STANDALONE module has no boot, runtime or DXE services"
actual=$(grep FAIL <<<"$output")

if [ "$status" -ne 1 ] || [ "$actual" != "$expected" ]; then
  echo "footprint.sh exited $status; its FAIL lines:"
  echo "$actual"
  echo "expected exit 1 and:"
  echo "$expected"
  exit 1
fi
grep -q '^  DefectsEntryPoint  *[0-9]' <<<"$output" || { echo "no stack line for the entry point:"; echo "$output"; exit 1; }
