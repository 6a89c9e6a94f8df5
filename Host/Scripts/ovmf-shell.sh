#!/usr/bin/env bash
# Boots Debian's OVMF under QEMU on a variable store, runs UEFI Shell commands
# in its built-in shell, and prints what the shell printed for them, as a
# validation engineer would read it at the shell's prompt.
#
#   Host/Scripts/ovmf-shell.sh VARS COMMAND...
#
# VARS is the writable variable flash (an NV variable-store image, such as a
# copy of /usr/share/OVMF/OVMF_VARS_4M.fd): OVMF writes its own boot
# variables into it, and every shell command that sets a variable too. The
# firmware is the OVMF code image of VARS's flash layout: OVMF_CODE.fd for a
# 131072-byte store (OVMF_VARS.fd), OVMF_CODE_4M.fd for a 540672-byte one
# (OVMF_VARS_4M.fd), or OVMF_CODE when set, which must fit VARS. Software
# emulation, no network; a boot takes 5 to 15 s and is cut off after
# OVMF_BOOT_SECONDS (default 120). Interrupted (SIGINT, SIGTERM, SIGHUP), it
# stops QEMU before it exits.
#
# Exit status: 0 the shell ran the commands and QEMU ended; 1 QEMU failed or
# ran out of time (its last output on standard error), or the store is in use
# (QEMU says it cannot lock it); 2 a bad command line, or a VARS that is not
# an NV variable-store image or fits no OVMF code image; 128 + the signal when
# interrupted.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: ovmf-shell.sh VARS COMMAND...

Boots OVMF under QEMU with VARS as its writable variable store, runs each
COMMAND in the UEFI Shell, then "reset -s", and prints the shell's prompt
lines and output. VARS is changed as OVMF changes it: pass a copy to keep the
original. The code image is the one of VARS's layout (OVMF_CODE.fd for a
copy of OVMF_VARS.fd, OVMF_CODE_4M.fd for OVMF_VARS_4M.fd), or OVMF_CODE,
which must fit it. Ctrl-C stops QEMU too.

Exit status: 0 done; 1 QEMU failed or timed out; 2 a bad command line or
store; 128 + the signal when interrupted.

Example:
  cp /usr/share/OVMF/OVMF_VARS_4M.fd vars.fd
  build/bin/fpconfig provision vars.fd --status 1 --key 0x12345678 --locked
  Host/Scripts/ovmf-shell.sh vars.fd \
      "dmpstore OrvaneTessaloranFpConfig -guid 89EFE6DE-9CF2-4B7F-8F0B-AEBBA5A25B26"
USAGE
}

if [[ ${1:-} == --help || ${1:-} == -h ]]; then
  usage
  exit 0
fi
if [[ $# -lt 2 ]]; then
  echo "ovmf-shell.sh: VARS and at least one COMMAND are required; see 'ovmf-shell.sh --help'" >&2
  exit 2
fi
vars=$1
shift
if [[ ! -f $vars || ! -w $vars ]]; then
  echo "ovmf-shell.sh: $vars: not a writable file" >&2
  exit 2
fi
if [[ $(dd if="$vars" bs=1 skip=40 count=4 2>/dev/null) != _FVH ]]; then
  echo "ovmf-shell.sh: $vars: not an NV variable-store image (no \"_FVH\" at offset 0x28); OVMF boots only" \
    "from an image such as a copy of /usr/share/OVMF/OVMF_VARS_4M.fd" >&2
  exit 2
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The boot the OVMF round-trip tests use.
source "$root/Host/Tests/Ovmf/ovmf-session.sh"
ovmf_require
if ! mismatch=$(ovmf_code_for "$vars" 2>&1 >/dev/null); then
  echo "ovmf-shell.sh: $mismatch" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaloran-ovmf-shell-XXXXXX")
trap 'rm -rf "$work"' EXIT
ovmf_boot "$vars" "$work" "$@" 2>"$work/boot.err" || { cat "$work/boot.err" >&2; exit 1; }

# From the first command's prompt to the prompt of the closing reset.
awk '/^Shell> / { started = 1 } /^Shell> reset -s$/ { exit } started' "$work/serial.log"
