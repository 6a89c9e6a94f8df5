#!/usr/bin/env bash
# tessaloran-sim makes enough lock changes on a copy of Debian's
# OVMF_VARS_4M.fd that the store fills and is reclaimed, as OVMF's variable
# driver would reclaim it; OVMF then boots that image, and the UEFI Shell's
# dmpstore shows the record byte for byte as the simulator left it.
#
#   simulator-reclaim-roundtrip.sh FPCONFIG TESSALORAN-SIM WORKDIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/ovmf-session.sh"
fpconfig="$1" sim="$2" work="$3"
ovmf_require
rm -rf "$work" && mkdir -p "$work"

guid=89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26
status_guid=6FFDA036-D369-48D9-99A7-4BD7C3102D2C
cp /usr/share/OVMF/OVMF_VARS_4M.fd "$work/vars.fd" && chmod u+w "$work/vars.fd"
"$fpconfig" provision "$work/vars.fd" --status 1 --key 0 --encoding permuted

# The variable store's Size, in its header behind the 0x48-byte volume
# header; every copy of the record takes 0x3C + 50 + 6 = 116 bytes, so this
# many rewrites cannot fit without a reclaim.
store_size=$(od -An -tu4 -j $((0x48 + 0x10)) -N4 "$work/vars.fd" | tr -d ' ')
pairs=$((store_size / 116 / 2 + 100))
{
  echo boot
  for ((i = 0; i < pairs; i++)); do
    key=$(printf '0x%08X' $((0x10000000 + i * 0x01010101 % 0x70000000)))
    echo "smi 0x85 $key"
    echo "smi 0x87 $key"
  done
  echo "smi 0x85 0xC0FFEE42"
  echo "smi 0x8D"
  echo "show record"
} >"$work/lock-changes.scenario"
"$sim" run --store "$work/vars.fd" "$work/lock-changes.scenario" >"$work/sim.out"

expect_equal "lock changes written" "$(grep -c -- '-> EFI_SUCCESS result=0x00000000 get=[12] set=1$' "$work/sim.out")" \
  $((2 * pairs + 2))
echo "ok: $((2 * pairs + 2)) record writes of 116 bytes into a $store_size-byte store"
record=$(sed -n 's/^record \([0-9A-F]*\) attrs=0x00000007$/\1/p' "$work/sim.out")
expect_equal "record the simulator left" "$("$fpconfig" get "$work/vars.fd" OrvaneTessaloranFpConfig $guid |
  sed -n 's/^data //p')" "$record"

ovmf_boot "$work/vars.fd" "$work/boot" \
  "dmpstore OrvaneTessaloranFpConfig -guid $guid" \
  "dmpstore OrvaneSecurityStatus -guid $status_guid"

log="$work/boot/serial.log"
expect_equal "record header" "$(dmpstore_header "$log" OrvaneTessaloranFpConfig $guid)" \
  "Variable NV+RT+BS '$guid:OrvaneTessaloranFpConfig' DataSize = 0x06"
expect_equal "record in OVMF" "$(dmpstore_hex "$log" OrvaneTessaloranFpConfig $guid)" "$record"
expect_equal "status in OVMF" "$(dmpstore_hex "$log" OrvaneSecurityStatus $status_guid)" 01
"$fpconfig" decode "$record"
