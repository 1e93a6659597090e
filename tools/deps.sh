#!/bin/sh
# Installs what building and testing KOZ needs on Debian, when it is missing.
set -eu
need=""
for pkg in cmake ninja-build g++ binutils libc6-dev-i386 libgtest-dev python3 dosbox qemu-system-x86 mtools man-db clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need="$need $pkg"
done
[ -z "$need" ] && exit 0
echo "Installing:$need"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need >/dev/null
