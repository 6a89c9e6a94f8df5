#!/usr/bin/env bash
# Host/Scripts/ovmf-shell.sh as a user meets it: a store it cannot boot is
# refused before QEMU starts (a text store; a store and a code image of two
# flash layouts), a copy of Debian's smaller OVMF_VARS.fd boots with the code
# image of its own layout and keeps what the shell's setvar wrote, and an
# interrupted run stops QEMU before it returns, so nothing writes the store
# afterwards.
#
#   ovmf-shell-guards.sh FPCONFIG WORKDIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/ovmf-session.sh"
fpconfig="$1" work="$2"
shell_script="$here/../../Scripts/ovmf-shell.sh"
ovmf_require
rm -rf "$work" && mkdir -p "$work"
guid=89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26

refused() {
  local what="$1" expected="$2" status=0
  shift 2
  "$@" >"$work/out" 2>"$work/err" || status=$?
  expect_equal "$what: exit status" "$status" 2
  expect_equal "$what: message" "$(cat "$work/err")" "$expected"
}

printf 'OrvaneSecurityStatus 6FFDA036-D369-48D9-99A7-4BD7C3102D2C 0x7 01\n' >"$work/text.store"
refused "text store" \
  "ovmf-shell.sh: $work/text.store: not an NV variable-store image (no \"_FVH\" at offset 0x28); OVMF boots only from an image such as a copy of /usr/share/OVMF/OVMF_VARS_4M.fd" \
  bash "$shell_script" "$work/text.store" "dmpstore"

cp /usr/share/OVMF/OVMF_VARS.fd "$work/small.fd" && chmod u+w "$work/small.fd"
refused "layouts that do not match" \
  "ovmf-shell.sh: $work/small.fd (131072 bytes) does not fit the flash layout of /usr/share/OVMF/OVMF_CODE_4M.fd (3653632 bytes): together they are 3784704 bytes, not 2 MiB or 4 MiB" \
  env OVMF_CODE=/usr/share/OVMF/OVMF_CODE_4M.fd bash "$shell_script" "$work/small.fd" "dmpstore"

bash "$shell_script" "$work/small.fd" "setvar OrvaneTessaloranFpConfig -guid $guid -nv -bs -rt =87E2A4C00101" \
  >"$work/setvar.out"
expect_equal "setvar on the 2 MiB layout" "$("$fpconfig" get "$work/small.fd" OrvaneTessaloranFpConfig $guid | tail -1)" \
  "data 87E2A4C00101"

# Interrupted while OVMF boots: the script returns 130, and its QEMU is gone.
cp /usr/share/OVMF/OVMF_VARS_4M.fd "$work/interrupted.fd" && chmod u+w "$work/interrupted.fd"
env --default-signal=INT,TERM bash "$shell_script" "$work/interrupted.fd" "dmpstore" >/dev/null 2>"$work/interrupted.err" &
script=$!
for ((tries = 0; tries < 100; tries++)); do
  pgrep -f "qemu-system-x86_64 .*$work/interrupted.fd" >/dev/null && break
  sleep 0.1
done
sleep 1
kill -INT "$script"
status=0
wait "$script" || status=$?
expect_equal "interrupted run: exit status" "$status" 130
sleep 0.5
expect_equal "interrupted run: QEMU left running" "$(pgrep -fc "qemu-system-x86_64 .*$work/interrupted.fd" || true)" 0
