#!/usr/bin/env bash
# tessaloran-smi in a Linux guest at OS runtime, booted by Debian's OVMF with
# SMM (OVMF_CODE_4M.secboot.fd, -smp 2) from a store fpconfig provisioned:
# record reads and decodes both variables through efivarfs; the register
# calls go out on port 0xB2 into OVMF's SMM, where no SMI function
# dispatcher answers, and report "no answer"; the simulator, booted on the
# same store without a dispatcher, prints the same lines for the same
# command lines.
#
#   linux-os-caller-roundtrip.sh FPCONFIG TESSALORAN-SIM TESSALORAN-SMI WORKDIR KERNEL-CACHE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/ovmf-session.sh"
source "$here/linux-guest.sh"
fpconfig="$1" sim="$2" smi="$3" work="$4" cache="$5"
linux_require
rm -rf "$work" && mkdir -p "$work"

cp /usr/share/OVMF/OVMF_VARS_4M.fd "$work/vars.fd" && chmod u+w "$work/vars.fd"
"$fpconfig" provision "$work/vars.fd" --status 1 --key 0x12345678 --locked >/dev/null

# The command lines, each with its standard input; the guest prints them as
# the simulator's os command does.
commands=(
  "record|"
  "record --show-key|"
  "query|"
  "--cpu 1 query|"
  "lock|0x12345678"
  "--tries 2 raw 0x42 1 2|"
)
{
  echo 'for cpu in 0 1; do [ -d /sys/devices/system/cpu/cpu$cpu ] && echo "@@ cpu$cpu online"; done'
  echo 'echo "@@ begin"'
  for entry in "${commands[@]}"; do
    arguments="${entry%%|*}" input="${entry#*|}"
    printf "printf '%%s' '%s' >/tmp/in; [ -n \"\$(cat /tmp/in)\" ] && echo >>/tmp/in\n" "$input"
    printf 'tessaloran-smi %s </tmp/in >/tmp/out 2>/tmp/err; echo "os %s -> exit $?"; cat /tmp/out /tmp/err\n' \
      "$arguments" "$arguments"
  done
  echo 'echo "@@ done"'
  # What an SMI costs here, for the log: OVMF's SMM is entered and left.
  echo 'tessaloran-smi -v --tries 1 query 2>&1 | sed "s/^/@@ timing: /"'
} >"$work/test.sh"

linux_initramfs "$cache" "$work" "$work/test.sh" "$smi"
linux_boot /usr/share/OVMF/OVMF_CODE_4M.secboot.fd "$work/vars.fd" "$work" 2
grep -e '^@@ init' -e '^@@ timing' "$work/console.log" >&2 || true
sed -n '/^@@ begin$/,/^@@ done$/p' "$work/console.log" | sed '1d;$d' | grep -v '^\[ *[0-9.]*\]' >"$work/guest.txt"

{
  echo "protocol dispatcher missing"
  echo "cpus 2"
  echo "boot"
  echo "exit-boot-services"
  for entry in "${commands[@]}"; do
    arguments="${entry%%|*}" input="${entry#*|}"
    echo "os $arguments${input:+ <<< $input}"
  done
} >"$work/sim.scenario"
"$sim" run --store "$work/vars.fd" "$work/sim.scenario" | sed 1d >"$work/sim.txt"

expect_equal "record in the guest" "$(sed -n 2,3p "$work/guest.txt" | tr '\n' '/')" \
  "OrvaneSecurityStatus Attributes 0x00000007 Size 1 Data 01 ENABLED/OrvaneTessaloranFpConfig Attributes 0x00000007 Size 6 Flags 0x01 LOCKED Encoding 0x01 PERMUTED LockKey HIDDEN/"
expect_equal "key in the guest" "$(grep -o 'LockKey 0x[0-9A-F]* Data [0-9A-F]*' "$work/guest.txt")" \
  "LockKey 0x12345678 Data 87E2A4C00101"
expect_equal "query in the guest" "$(sed -n '/^os query -> /{N;p}' "$work/guest.txt" | tr '\n' '/')" \
  "os query -> exit 4/tessaloran-smi: function 0x88: no answer to 5 SMIs (RBX kept the signature): no SMI function dispatcher at software SMI value 0xE6, or the SMI was lost/"
if ! diff -u "$work/sim.txt" "$work/guest.txt" >"$work/diff.txt"; then
  echo "FAILED: the guest and the simulator differ:" >&2
  cat "$work/diff.txt" >&2
  exit 1
fi
echo "ok: the guest printed what the simulator printed, $(wc -l <"$work/guest.txt") lines:"
cat "$work/guest.txt"
