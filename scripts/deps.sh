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
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
