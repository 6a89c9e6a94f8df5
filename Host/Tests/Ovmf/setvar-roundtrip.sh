#!/usr/bin/env bash
# The UEFI Shell's setvar writes variables into a copy of Debian's
# OVMF_VARS_4M.fd, OVMF's own variable driver stores them, and fpconfig reads
# them back byte for byte: the record, and a variable long enough to span
# several dmpstore lines.
#
#   setvar-roundtrip.sh FPCONFIG WORKDIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/ovmf-session.sh"
fpconfig="$1" work="$2"
ovmf_require
rm -rf "$work" && mkdir -p "$work"

guid=89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26
other=01234567-89AB-CDEF-0123-456789ABCDEF
record=87E2A4C00101
long=000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F2021222324252627
cp /usr/share/OVMF/OVMF_VARS_4M.fd "$work/vars.fd" && chmod u+w "$work/vars.fd"

ovmf_boot "$work/vars.fd" "$work/boot" \
  "setvar OrvaneTessaloranFpConfig -guid $guid -nv -bs -rt =$record" \
  "setvar TessaloranRoundTrip -guid $other -nv -bs =$long" \
  "setvar TessaloranRoundTrip -guid $other -nv -bs =$long$record" \
  "dmpstore TessaloranRoundTrip -guid $other"

# What OVMF wrote, read with our tools.
get() { "$fpconfig" get "$work/vars.fd" "$1" "$2"; }
expect_equal "record listing" "$(get OrvaneTessaloranFpConfig $guid | head -1)" \
  "var $guid:OrvaneTessaloranFpConfig attrs=0x00000007 size=6"
expect_equal "record data" "$(get OrvaneTessaloranFpConfig $guid | sed -n 's/^data //p')" "$record"
expect_equal "rewritten variable listing" "$(get TessaloranRoundTrip $other | head -1)" \
  "var $other:TessaloranRoundTrip attrs=0x00000003 size=46"
expect_equal "rewritten variable data" "$(get TessaloranRoundTrip $other | sed -n 's/^data //p')" "$long$record"
# and what the shell saw of it
expect_equal "dmpstore of the rewritten variable" \
  "$(dmpstore_hex "$work/boot/serial.log" TessaloranRoundTrip $other)" "$long$record"
