#!/usr/bin/env bash
# Makes sure the Debian packages the host build needs are installed. As root
# it installs what is missing; otherwise it names the packages and fails.
#   ensure-packages.sh        everything: the tools, the tests, lint, QEMU
#   ensure-packages.sh demo   what make demo builds: the simulator alone
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libcli11-dev libgtest-dev libgmock-dev valgrind
          clang-tidy cppcheck clang-format libbenchmark-dev zip unzip
          # The firmware's layout (Host/Format): uncrustify, then the layout
          # and metadata scripts.
          uncrustify python3
          # fpconfig's --json output.
          nlohmann-json3-dev
          # The NV store tests read Debian's OVMF variable stores; the QEMU
          # round trips boot them.
          ovmf qemu-system-x86 mtools
          # The Linux guest of the OS caller's round trip: its initramfs.
          busybox-static cpio)
if [ "${1:-}" = demo ]; then
  packages=(cmake ninja-build g++ libcli11-dev)
fi

missing=()
for package in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" != 'install ok installed' ]; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "installing Debian packages: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
