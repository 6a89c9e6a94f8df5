#!/usr/bin/env bash
# fpconfig provisions both variables into a copy of Debian's OVMF_VARS_4M.fd;
# OVMF boots that store, and the UEFI Shell's dmpstore shows both variables
# byte for byte as fpconfig wrote them.
#
#   provision-roundtrip.sh FPCONFIG WORKDIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/ovmf-session.sh"
fpconfig="$1" work="$2"
ovmf_require
rm -rf "$work" && mkdir -p "$work"

cp /usr/share/OVMF/OVMF_VARS_4M.fd "$work/vars.fd" && chmod u+w "$work/vars.fd"
"$fpconfig" provision "$work/vars.fd" --status 1 --key 0x12345678 --locked
record="$("$fpconfig" get "$work/vars.fd" OrvaneTessaloranFpConfig 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26 |
  sed -n 's/^data //p')"
expect_equal "record fpconfig wrote" "$record" 87E2A4C00101

ovmf_boot "$work/vars.fd" "$work/boot" \
  "dmpstore OrvaneTessaloranFpConfig -guid 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26" \
  "dmpstore OrvaneSecurityStatus -guid 6FFDA036-D369-48D9-99A7-4BD7C3102D2C"

log="$work/boot/serial.log"
expect_equal "record header" "$(dmpstore_header "$log" OrvaneTessaloranFpConfig 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26)" \
  "Variable NV+RT+BS '89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26:OrvaneTessaloranFpConfig' DataSize = 0x06"
expect_equal "record in OVMF" "$(dmpstore_hex "$log" OrvaneTessaloranFpConfig 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26)" \
  "$record"
expect_equal "status header" "$(dmpstore_header "$log" OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C)" \
  "Variable NV+RT+BS '6FFDA036-D369-48D9-99A7-4BD7C3102D2C:OrvaneSecurityStatus' DataSize = 0x01"
expect_equal "status in OVMF" "$(dmpstore_hex "$log" OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C)" 01

# The store OVMF wrote back (its own boot variables added) still reads here.
"$fpconfig" vars "$work/vars.fd" >"$work/vars-after-boot.txt"
grep -q ':OrvaneTessaloranFpConfig attrs=0x00000007 size=6$' "$work/vars-after-boot.txt"
echo "ok: the store after OVMF's boot lists $(wc -l <"$work/vars-after-boot.txt") variables"
