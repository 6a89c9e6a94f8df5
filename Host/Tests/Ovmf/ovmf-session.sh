# Boots Debian's OVMF under QEMU with a variable store and a startup.nsh, and
# reads what the UEFI Shell printed. Sourced by the round-trip tests.
#
#   ovmf_code_for VARS              the OVMF code image whose flash layout
#                                   VARS fits (OVMF_CODE when set), or a
#                                   message and status 1 when none does
#   ovmf_boot VARS OUTDIR LINE...   boots with VARS as the writable variable
#                                   flash; the shell runs the LINEs, then
#                                   "reset -s" ends QEMU. OUTDIR/serial.log
#                                   is the serial output without ANSI escapes.
#                                   SIGINT, SIGTERM or SIGHUP during the boot
#                                   stops QEMU before the caller exits.
#   dmpstore_hex LOG NAME GUID      the data bytes of a dmpstore listing of
#                                   NAME, as contiguous upper-case hex
#   dmpstore_header LOG NAME GUID   its header line
#
# Software emulation (TCG), no network; each boot is bounded by
# OVMF_BOOT_SECONDS (default 120).

OVMF_CODE_GIVEN="${OVMF_CODE:-}"
OVMF_CODE="${OVMF_CODE:-/usr/share/OVMF/OVMF_CODE_4M.fd}"
OVMF_BOOT_SECONDS="${OVMF_BOOT_SECONDS:-120}"

ovmf_require() {
  local missing=()
  command -v qemu-system-x86_64 >/dev/null || missing+=(qemu-system-x86)
  command -v mformat >/dev/null && command -v mcopy >/dev/null || missing+=(mtools)
  [ -r "$OVMF_CODE" ] && [ -r /usr/share/OVMF/OVMF_VARS_4M.fd ] || missing+=(ovmf)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "missing Debian packages: ${missing[*]} (Host/Scripts/ensure-packages.sh installs them)" >&2
    exit 1
  fi
}

# OVMF's flash is the code image followed by the variable store, 2 MiB or
# 4 MiB in all; a store booted with the code of the other layout is not
# found where the firmware looks, and its writes go nowhere.
ovmf_code_for() {
  local vars="$1" size code code_size
  size=$(stat -L -c %s "$vars")
  code=$OVMF_CODE_GIVEN
  if [ -z "$code" ]; then
    case $size in
      131072) code=/usr/share/OVMF/OVMF_CODE.fd ;;
      540672) code=/usr/share/OVMF/OVMF_CODE_4M.fd ;;
      *)
        echo "$vars: $size bytes is neither of OVMF's variable stores (131072 bytes, as OVMF_VARS.fd, with" \
          "OVMF_CODE.fd; 540672 bytes, as OVMF_VARS_4M.fd, with OVMF_CODE_4M.fd); set OVMF_CODE to its code image" >&2
        return 1
        ;;
    esac
  fi
  code_size=$(stat -L -c %s "$code") || return 1
  case $((code_size + size)) in
    2097152 | 4194304) echo "$code" ;;
    *)
      echo "$vars ($size bytes) does not fit the flash layout of $code ($code_size bytes): together they are" \
        "$((code_size + size)) bytes, not 2 MiB or 4 MiB" >&2
      return 1
      ;;
  esac
}

# Stops the QEMU of a boot that is interrupted, so that it writes nothing
# into the store after its caller is gone.
ovmf_stop_qemu() {
  local status=$1
  trap '' INT TERM HUP
  kill -TERM "$OVMF_QEMU_PID" 2>/dev/null || true
  wait "$OVMF_QEMU_PID" 2>/dev/null || true
  echo "ovmf_boot: interrupted; QEMU stopped" >&2
  exit "$status"
}

strip_ansi() { sed -e 's/\x1b\[[^A-Za-z]*[A-Za-z]//g' -e 's/\r//g' "$@"; }

ovmf_boot() {
  local vars="$1" out="$2"
  shift 2
  mkdir -p "$out"
  { printf '%s\r\n' "$@"; printf 'reset -s\r\n'; } >"$out/startup.nsh"
  rm -f "$out/fat.img" "$out/serial.in" "$out/serial.raw"
  mformat -i "$out/fat.img" -C -f 1440 ::
  mcopy -i "$out/fat.img" "$out/startup.nsh" ::/startup.nsh
  mkfifo "$out/serial.in"

  local code
  code=$(ovmf_code_for "$vars") || return 1
  local started=$SECONDS
  timeout --kill-after=5 "$OVMF_BOOT_SECONDS" qemu-system-x86_64 \
    -machine q35 -accel tcg -m 256 -display none -monitor none -nic none -serial stdio \
    -drive if=pflash,format=raw,unit=0,readonly=on,file="$code" \
    -drive if=pflash,format=raw,unit=1,file="$vars" \
    -drive file="$out/fat.img",format=raw,if=virtio \
    <"$out/serial.in" >"$out/serial.raw" 2>"$out/qemu.err" &
  local qemu=$! input
  # timeout runs QEMU in a process group of its own, where a Ctrl-C at the
  # terminal does not reach it: the signal is passed on here.
  OVMF_QEMU_PID=$qemu
  trap 'ovmf_stop_qemu 130' INT
  trap 'ovmf_stop_qemu 143' TERM
  trap 'ovmf_stop_qemu 129' HUP
  exec {input}>"$out/serial.in"

  # The shell counts down five seconds before it runs startup.nsh; a key on
  # the serial line skips the wait.
  local tries
  for ((tries = 0; tries < 10 * OVMF_BOOT_SECONDS; tries++)); do
    if grep -q 'Press ESC in' <<<"$(strip_ansi "$out/serial.raw")"; then
      printf '\r' >&"$input"
      break
    fi
    kill -0 "$qemu" 2>/dev/null || break
    sleep 0.1
  done

  local status=0
  wait "$qemu" || status=$?
  trap - INT TERM HUP
  exec {input}>&-
  strip_ansi "$out/serial.raw" >"$out/serial.log"
  echo "ovmf_boot: QEMU ran $((SECONDS - started)) s, exit status $status" >&2
  if [ "$status" -ne 0 ]; then
    echo "ovmf_boot: QEMU did not end with reset -s (status $status; 124 is the time limit)" >&2
    cat "$out/qemu.err" >&2
    tail -20 "$out/serial.log" >&2
    return 1
  fi
}

dmpstore_header() {
  grep -a "Variable .* '$3:$2' DataSize = " "$1" | head -1
}

# dmpstore prints 16 bytes a line: "  00000010: 01 02 ... 08-09 ... 10  *ascii*".
dmpstore_hex() {
  awk -v key="'$3:$2'" '
    index($0, key) && /^Variable / { inside = 1; next }
    inside && /^ *[0-9A-F]+: / {
      line = $0
      star = index(line, "*")
      if (star) line = substr(line, 1, star - 1)
      gsub("-", " ", line)
      n = split(line, field, " ")
      for (i = 2; i <= n; i++) if (field[i] ~ /^[0-9A-F][0-9A-F]$/) hex = hex field[i]
      next
    }
    inside { exit }
    END { print hex }
  ' "$1"
}

expect_equal() {
  local what="$1" actual="$2" expected="$3"
  if [ "$actual" != "$expected" ]; then
    echo "FAILED: $what: expected '$expected', got '$actual'" >&2
    exit 1
  fi
  echo "ok: $what: $actual"
}
