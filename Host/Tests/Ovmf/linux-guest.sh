# A Linux guest at OS runtime from Debian's own packages, booted by OVMF:
# the kernel of linux-image-amd64 and its efivarfs module, a static busybox,
# and the programs and script a test gives, in a small initramfs. Sourced by
# the tests that run an operating system's caller.
#
#   linux_kernel CACHE             vmlinuz and efivarfs.ko of Debian's current
#                                  linux-image-amd64 in CACHE, downloaded with
#                                  apt-get download once and extracted there
#                                  (nothing is installed on this machine)
#   linux_initramfs CACHE OUT SCRIPT PROGRAM...
#                                  OUT/initrd.cpio.gz: busybox, the PROGRAMs in
#                                  /bin, efivarfs mounted, then SCRIPT run by
#                                  /init, then a power-off
#   linux_boot CODE VARS OUT CPUS  boots OVMF (CODE, VARS as the board's flash)
#                                  with the kernel and OUT/initrd.cpio.gz under
#                                  QEMU (TCG, SMM on, CPUS processors);
#                                  OUT/console.log is the serial console
#
# Each boot is bounded by LINUX_BOOT_SECONDS (default 240).

LINUX_BOOT_SECONDS="${LINUX_BOOT_SECONDS:-240}"

linux_require() {
  local missing=()
  command -v qemu-system-x86_64 >/dev/null || missing+=(qemu-system-x86)
  # Read the whole list before matching: grep -q quits at the first match, and
  # under pipefail a busybox still writing then dies of SIGPIPE and fails the test.
  [ -x /bin/busybox ] && grep -qx insmod <<<"$(/bin/busybox --list)" || missing+=(busybox-static)
  command -v cpio >/dev/null || missing+=(cpio)
  [ -r /usr/share/OVMF/OVMF_CODE_4M.secboot.fd ] && [ -r /usr/share/OVMF/OVMF_VARS_4M.fd ] || missing+=(ovmf)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "missing Debian packages: ${missing[*]} (Host/Scripts/ensure-packages.sh installs them)" >&2
    exit 1
  fi
}

linux_kernel() {
  local cache="$1"
  mkdir -p "$cache"
  # linux-image-amd64 is the metapackage; it depends on the current kernel.
  local package
  current() { apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -1; }
  package="$(current)"
  # A fresh machine may have no package lists yet; as root, fetch them.
  if [ -z "$package" ] && [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq >/dev/null 2>&1 || true
    package="$(current)"
  fi
  if [ -z "$package" ]; then
    echo "linux_kernel: apt-cache knows no linux-image-amd64 (run apt-get update)" >&2
    return 1
  fi
  if [ ! -s "$cache/$package/vmlinuz" ] || [ ! -s "$cache/$package/efivarfs.ko" ]; then
    rm -rf "$cache/$package" && mkdir -p "$cache/$package"
    if ! (cd "$cache/$package" && apt-get download -q "$package" >download.log 2>&1); then
      echo "linux_kernel: apt-get download $package failed:" >&2
      cat "$cache/$package/download.log" >&2
      return 1
    fi
    local deb
    deb="$(ls "$cache/$package"/*.deb)"
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$cache/$package" --wildcards './boot/vmlinuz-*' \
      './lib/modules/*/kernel/fs/efivarfs/efivarfs.ko'
    mv "$cache/$package"/boot/vmlinuz-* "$cache/$package/vmlinuz"
    mv "$cache/$package"/lib/modules/*/kernel/fs/efivarfs/efivarfs.ko "$cache/$package/efivarfs.ko"
    rm -rf "$cache/$package/boot" "$cache/$package/lib" "$deb"
  fi
  LINUX_KERNEL="$cache/$package/vmlinuz"
  LINUX_EFIVARFS="$cache/$package/efivarfs.ko"
  echo "linux_kernel: $package" >&2
}

linux_initramfs() {
  local cache="$1" out="$2" script="$3"
  shift 3
  linux_kernel "$cache"
  local root="$out/initramfs"
  rm -rf "$root" && mkdir -p "$root"/{bin,dev,proc,sys,run,tmp}
  cp /bin/busybox "$root/bin/busybox"
  local applet
  for applet in sh mount insmod cat echo ls poweroff sleep grep sed seq printf wait true false; do
    ln -s busybox "$root/bin/$applet"
  done
  cp "$LINUX_EFIVARFS" "$root/efivarfs.ko"
  local program
  for program in "$@"; do
    strip -o "$root/bin/$(basename "$program")" "$program"
  done
  cp "$script" "$root/test.sh"
  cat >"$root/init" <<'INIT'
#!/bin/sh
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
insmod /efivarfs.ko
mount -t efivarfs efivarfs /sys/firmware/efi/efivars
read uptime idle </proc/uptime
echo "@@ init: $uptime s after the kernel started"
sh /test.sh
echo "@@ end"
poweroff -f
INIT
  chmod +x "$root/init" "$root/test.sh"
  (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$out/initrd.cpio.gz"
}

linux_boot() {
  local code="$1" vars="$2" out="$3" cpus="$4"
  local started=$SECONDS status=0
  timeout --kill-after=5 "$LINUX_BOOT_SECONDS" qemu-system-x86_64 \
    -machine q35,smm=on -accel tcg -smp "$cpus" -m 1024 -display none -monitor none -nic none \
    -serial file:"$out/console.raw" -no-reboot \
    -global driver=cfi.pflash01,property=secure,value=on \
    -drive if=pflash,format=raw,unit=0,readonly=on,file="$code" \
    -drive if=pflash,format=raw,unit=1,file="$vars" \
    -kernel "$LINUX_KERNEL" -initrd "$out/initrd.cpio.gz" \
    -append 'console=ttyS0 panic=-1 quiet loglevel=1' \
    </dev/null >"$out/qemu.out" 2>"$out/qemu.err" || status=$?
  sed -e 's/\x1b\[[^A-Za-z]*[A-Za-z]//g' -e 's/\r//g' "$out/console.raw" >"$out/console.log"
  echo "linux_boot: QEMU ran $((SECONDS - started)) s, exit status $status" >&2
  if [ "$status" -ne 0 ] || ! grep -q '^@@ end' "$out/console.log"; then
    echo "linux_boot: the guest did not reach the end of its script (status $status; 124 is the time limit)" >&2
    cat "$out/qemu.err" >&2
    tail -30 "$out/console.log" >&2
    return 1
  fi
}
