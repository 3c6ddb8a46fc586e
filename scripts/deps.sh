#!/usr/bin/env bash
# Installs whatever the build, the tests and the window need and the machine
# lacks, from the system's own packages. Quiet and quick when all is there.
#   scripts/deps.sh [DEBIAN-PACKAGE...]
# On Debian (apt) it also installs the packages named, which the Windows
# build, the packages and the fuzzer need; those are made on Debian only.
# Elsewhere it uses dnf (Fedora), pacman (Arch) or zypper (openSUSE) for the
# build, the window and its tests; with none of these it says what to
# install and stops.
set -euo pipefail

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if command -v apt-get >/dev/null && command -v dpkg-query >/dev/null; then
    packages=(
        cmake g++ make pkg-config
        libgtest-dev
        qt6-base-dev libgl-dev qt6-wayland
        qt6-translations-l10n locales fonts-cantarell
        xvfb qt6-gtk-platformtheme fonts-noto-core
        desktop-file-utils appstream
        at-spi2-core dbus python3 python3-pyatspi
        sox
        "$@"
    )
    find_missing() {
        missing=()
        for p in "${packages[@]}"; do
            [[ " ${missing[*]} " != *" $p "* ]] || continue
            dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
        done
    }
    find_missing
    [ ${#missing[@]} -eq 0 ] && exit 0
    # One install at a time, where CI installs for a stage while work begun
    # early installs for another: apt's own locks would refuse the second.
    # The lock is on apt's folder, which every user may read; what the
    # first installed, the second finds there.
    exec 7</var/lib/apt/lists
    flock 7
    find_missing
    [ ${#missing[@]} -eq 0 ] && exit 0

    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # 32-bit packages (wine32:i386) need the architecture first.
    for p in "${missing[@]}"; do
        if [[ $p == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
            $sudo dpkg --add-architecture i386
        fi
    done
    # And a while for another program's install (unattended-upgrades).
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
    $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
    exit 0
fi

if [ $# -gt 0 ]; then
    echo "deps.sh: these are Debian's packages and this is no Debian system: $*" >&2
    echo "The Windows build, the packages and the fuzzer are made on Debian only." >&2
    exit 1
fi

# The same tools under each system's own names: CMake, make, a C++
# compiler, pkg-config, Qt 6 Widgets development files, Qt's Wayland
# plugin and OpenGL headers, Qt's translations, the C library's locale
# sources (a test makes a German locale), GNOME's Cantarell and Plasma's
# Noto Sans fonts, Xvfb and Qt's GTK theme (tests run the window at those
# fonts as GTK gives them), GoogleTest, the desktop-file and AppStream
# validators, sox, and Python (the scripts' checks signal processes
# through it).
fedora=(cmake make gcc-c++ pkgconf-pkg-config qt6-qtbase-devel qt6-qtwayland libglvnd-devel gtest-devel
    qt6-qttranslations glibc-locale-source abattis-cantarell-fonts google-noto-sans-fonts
    xorg-x11-server-Xvfb qt6-qtbase-gui desktop-file-utils appstream sox python3)
arch=(cmake make gcc pkgconf qt6-base gtest qt6-wayland qt6-translations cantarell-fonts noto-fonts
    xorg-server-xvfb gtk3 desktop-file-utils appstream sox python)
opensuse=(cmake make gcc-c++ pkg-config qt6-base-devel qt6-wayland Mesa-libGL-devel googletest-devel
    qt6-translations glibc-i18ndata cantarell-fonts google-noto-sans-fonts xorg-x11-server-Xvfb
    qt6-platformtheme-gtk3 desktop-file-utils AppStream sox python3)

install_missing() {
    local query=$1 install=$2
    shift 2
    local missing=()
    for p in "$@"; do
        $query "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    # shellcheck disable=SC2086 # the install command is words
    $sudo $install "${missing[@]}"
}

if command -v dnf >/dev/null; then
    install_missing "rpm -q" "dnf install -y" "${fedora[@]}"
elif command -v pacman >/dev/null; then
    install_missing "pacman -Q" "pacman -S --needed --noconfirm" "${arch[@]}"
elif command -v zypper >/dev/null; then
    install_missing "rpm -q" "zypper --non-interactive install" "${opensuse[@]}"
else
    cat >&2 <<EOF
deps.sh: no package manager found that this script knows (apt, dnf, pacman, zypper).
Install these yourself, then run the command again:
  CMake 3.25 or later, make, a C++20 compiler (GCC 12 or Clang 14), pkg-config,
  Qt 6 Widgets development files with OpenGL headers, Qt's Wayland plugin, Qt's
  translations, the C library's locale sources, the Cantarell and Noto Sans
  fonts, Xvfb, Qt's GTK platform theme, GoogleTest, desktop-file-utils,
  AppStream (appstreamcli), sox and Python 3.
Their names:
  Debian, Ubuntu: cmake make g++ pkg-config qt6-base-dev libgl-dev qt6-wayland qt6-translations-l10n locales
                  fonts-cantarell fonts-noto-core xvfb qt6-gtk-platformtheme libgtest-dev desktop-file-utils
                  appstream sox python3
  Fedora:         ${fedora[*]}
  Arch:           ${arch[*]}
  openSUSE:       ${opensuse[*]}
EOF
    exit 1
fi
