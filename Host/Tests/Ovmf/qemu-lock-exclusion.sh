#!/usr/bin/env bash
# Our tools and Debian's QEMU exclude each other on a store file, both ways:
# while QEMU runs with the file as its writable pflash, fpconfig refuses to
# read or write it and leaves it byte for byte; while the simulator holds
# it, QEMU refuses to start on it.
#
#   qemu-lock-exclusion.sh FPCONFIG SIMULATOR WORKDIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/ovmf-session.sh"
fpconfig="$1" sim="$2" work="$3"
ovmf_require
rm -rf "$work" && mkdir -p "$work"
cp /usr/share/OVMF/OVMF_VARS_4M.fd "$work/vars.fd" && chmod u+w "$work/vars.fd"

qemu_on() {  # QEMU with the store as its flash, stopped before the first instruction (-S)
  exec qemu-system-x86_64 -machine q35 -accel tcg -m 64 -display none -monitor none -nic none -S \
    -drive if=pflash,format=raw,unit=0,readonly=on,file=/usr/share/OVMF/OVMF_CODE_4M.fd \
    -drive if=pflash,format=raw,unit=1,file="$1" "${@:2}"
}

qemu_on "$work/vars.fd" >/dev/null 2>"$work/qemu.err" &
qemu=$!
trap 'kill "$qemu" 2>/dev/null || true' EXIT
# QEMU has taken its locks once its pflash is open.
for ((tries = 0; tries < 100; tries++)); do
  grep -q -F "$work/vars.fd" <<<"$(ls -l "/proc/$qemu/fd" 2>/dev/null)" && break
  sleep 0.1
done
sleep 0.5
before=$(md5sum <"$work/vars.fd")
status=0
"$fpconfig" set "$work/vars.fd" OrvaneSecurityStatus 01 2>"$work/set.err" || status=$?
expect_equal "fpconfig set beside QEMU: exit status" "$status" 1
expect_equal "fpconfig set beside QEMU: message" "$(cut -d: -f3- "$work/set.err" | cut -c1-30)" \
  " in use by another process (it"
status=0
"$fpconfig" vars "$work/vars.fd" >/dev/null 2>&1 || status=$?
expect_equal "fpconfig vars beside QEMU: exit status" "$status" 1
expect_equal "the store beside QEMU" "$(md5sum <"$work/vars.fd")" "$before"
kill "$qemu"
wait "$qemu" 2>/dev/null || true

# The simulator holds the store while it waits for its scenario.
mkfifo "$work/scenario"
"$sim" run --store "$work/vars.fd" "$work/scenario" >/dev/null 2>&1 &
simulator=$!
exec {feed}>"$work/scenario"
sleep 0.5
status=0
timeout 30 bash -c "$(declare -f qemu_on); qemu_on '$work/vars.fd'" >/dev/null 2>"$work/qemu2.err" || status=$?
exec {feed}>&-
wait "$simulator" || true
expect_equal "QEMU beside the simulator: exit status" "$status" 1
expect_equal "QEMU beside the simulator: message" \
  "$(grep -o 'Failed to get "[a-z ]*" lock' "$work/qemu2.err" | head -1)" 'Failed to get "consistent read" lock'
