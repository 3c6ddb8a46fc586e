#!/usr/bin/env bash
# The Qt program as a native Wayland client, without XWayland, under the
# compositors of the desktops it runs on, each headless. What is checked is
# asked of those who know: the compositor, for the program's windows, their
# parents, app ids and focus; the program's accessibility tree, for its
# controls and dialogs, which a person's clicks drive (tests/ui/desktop.py).
# Each desktop's row is a file of its own in scripts/wayland/, which says
# what the row checks: sway.sh, gnome.sh (GNOME Shell), plasma.sh (KDE
# Plasma 6, KWin nested in sway); session.sh is what they share: the user,
# the buses, starting and stopping, waiting, and what is left running.
#   scripts/wayland.sh [OUTDIR]   and the window after each run, in the
#                                 screen's pixels, into OUTDIR/wayland-*.png
#   scripts/wayland.sh --packages prints the Debian packages it installs
# SPEECH_WAYLAND_ROWS names the compositors to try, apart by spaces, tabs
# or lines; unset or empty, "sway gnome", and plasma on a Debian 13 or
# later, whose Plasma 6 the row needs. A row that can't run, or no row
# run, fails the stage. It uses the build of scripts/test.sh (build/).
# Compositors refuse to run as root: as root, they and the program run as
# the user nobody, in a folder of nobody's inside one of root's.
# Everything it starts lives in a PID namespace of its own that ends with
# it, however it ends; at its end it fails if anything it started is left.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8

# Plasma where the system's is Plasma 6, whose platform theme Qt 6 takes:
# Debian 13 on, or Debian's testing, which names no version. Known from
# the system itself, not from its package lists, which may be stale:
# where Plasma 6 should be and can't be installed, the stage fails.
plasma_offered() (
    # shellcheck disable=SC1091
    . /etc/os-release 2>/dev/null || exit 1
    [ "${ID:-}" = debian ] && { [ -z "${VERSION_ID:-}" ] || [ "${VERSION_ID%%.*}" -ge 13 ]; }
)
# Empty is unset: an empty value in CI's settings drops no row.
if [ -z "${SPEECH_WAYLAND_ROWS:-}" ]; then
    SPEECH_WAYLAND_ROWS="sway gnome"
    if plasma_offered; then
        SPEECH_WAYLAND_ROWS+=" plasma"
    elif [ "${1:-}" != --packages ]; then
        echo "!! no Plasma row: this system is no Debian 13 or later, whose Plasma 6 has a platform theme for Qt 6"
    fi
    export SPEECH_WAYLAND_ROWS
fi
# The names, apart by any white space; each known, and at least one.
read -r -d '' -a row_names <<<"$SPEECH_WAYLAND_ROWS" || true
rows=" ${row_names[*]} "
for row in "${row_names[@]}"; do
    [ "$row" = sway ] || [ "$row" = gnome ] || [ "$row" = plasma ] ||
        { echo "wayland.sh: no row '$row' (SPEECH_WAYLAND_ROWS takes sway, gnome and plasma)" >&2; exit 1; }
done
[ ${#row_names[@]} -gt 0 ] || { echo "wayland.sh: SPEECH_WAYLAND_ROWS names no row" >&2; exit 1; }
packages=(sway grim jq wayland-utils qt6-wayland qt6-gtk-platformtheme util-linux
    gnome-shell dbus-daemon libglib2.0-bin at-spi2-core python3-pyatspi xdg-desktop-portal-gnome)
if [[ $rows == *" plasma "* ]]; then
    plasma_offered || { echo "wayland.sh: the row plasma needs Debian 13 or later, whose Plasma 6 has a platform theme for Qt 6" >&2; exit 1; }
    packages+=(kwin-wayland plasma-integration libkscreen-bin kde-style-breeze-data)
fi
# --packages: the Debian packages it installs for its rows here.
[ "${1:-}" != --packages ] || { echo "${packages[*]}"; exit 0; }
if [ "${SPEECH_OWN_NAMESPACE:-}" != "$PWD/scripts/wayland.sh" ]; then
    scripts/deps.sh "${packages[@]}"
    for tool in build/ui/qt/speech-extractor build/tests/extract_driver build/tests/make_sample_sou \
        build/tests/check_artwork build/tests/check_caption build/tests/desktop_tests; do
        [ -x "$tool" ] || { echo "wayland.sh: $tool is missing: run scripts/test.sh first" >&2; exit 1; }
    done
    # One run at a time: the lock is on this script, and goes on into the
    # namespace with the descriptor.
    exec 9<"$PWD/scripts/wayland.sh"
    flock 9
fi
source scripts/own-namespace.sh "$@"


# What every row shares, run here: the user's folders, the buses, the
# sample and the driver's files; then each row's own part.
source scripts/wayland/session.sh
source scripts/wayland/sway.sh
source scripts/wayland/gnome.sh
source scripts/wayland/plasma.sh


# The rows run, counted: a stage that runs none checks nothing.
ran=0
if [[ $rows == *" sway "* ]]; then
    scales=(1 2)
    # A fractional scale reaches a client only through the fractional-scale
    # protocol, which Debian 12's sway (1.7) lacks.
    start_sway 1
    globals=$(client wayland-info)
    stop_sway
    grep -q "'wl_compositor'" <<<"$globals" || { echo "wayland-info lists no globals of sway's" >&2; exit 1; }
    if grep -q "'wp_fractional_scale_manager_v1'" <<<"$globals"; then
        scales+=(1.5)
    else
        echo "!! no scale 1.5: this compositor ($(sway --version)) offers no fractional scaling"
    fi
    for scale in "${scales[@]}"; do
        sway_row "$scale" "" run
    done
    sway_row 2 gtk3 open
    sway_fonts_row
    echo "The program runs natively on Wayland under sway at scales ${scales[*]}: ok"
    ran=$((ran + 1))
fi
if [[ $rows == *" gnome "* ]]; then
    gnome_row
    echo "The program runs natively on Wayland under GNOME Shell: ok"
    ran=$((ran + 1))
fi
if [[ $rows == *" plasma "* ]]; then
    plasma_row
    echo "The program runs natively on Wayland under KDE Plasma: ok"
    ran=$((ran + 1))
fi
[ "$ran" -gt 0 ] || { echo "wayland.sh: no row was run (SPEECH_WAYLAND_ROWS: '$SPEECH_WAYLAND_ROWS')" >&2; exit 1; }
