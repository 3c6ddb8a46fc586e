#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the tests and the
# window need and the machine lacks. Quiet and quick when all is there.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    libgtest-dev
    qt6-base-dev libgl-dev
    desktop-file-utils appstream
    sox
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# 32-bit packages (wine32:i386) need the architecture first.
for p in "${missing[@]}"; do
    if [[ $p == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        $sudo dpkg --add-architecture i386
    fi
done
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
