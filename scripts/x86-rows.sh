#!/usr/bin/env bash
# The x86 Windows program's rows in the emulated x86-64 machine, where
# windows.sh has x86-guest.sh run it: from the project's folder, read-only
# there, with the x86 build (build-win32/) windows.sh made. A Wine process
# start costs seconds under emulation, so each test program runs once, not
# once per case.
#   x86-rows.sh IN OUT
# IN holds the sample speech file (monster.sou) and the Linux driver's
# files for it (out-linux/); OUT takes the window's screenshots, at XP and
# at 10 settings (window-winxp64.xwd, window-win10.xwd, and each one's
# place on the screen in a .geometry file beside it).
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
in=$1 out=$2
export LC_ALL=C.UTF-8 HOME=/root
# Wine's own folder of loaders goes into this writable one; the prefix is
# the guest's saved one.
work=$(mktemp -d)
cd "$work"
source "$project/scripts/wine-env.sh"
# A program that faults ends at once rather than wait for a debugger.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"
[ "$wine_runs_x86" = yes ] || { echo "x86-rows.sh: the guest too: $wine_x86_why"; exit 1; }
source "$project/scripts/win-rows.sh"
source "$project/scripts/xvfb.sh"
build=$project/build-win32
echo "== $(uname -m) guest, kernel $(uname -r), $(wine --version)"
# Each part says when it began, in seconds since the guest's job began.
part() { echo "== $* (at $SECONDS s)"; }

# The guest ends with its mounts.
mounts=()
fault_drives

part "core_tests.exe (x86)"
gtest_run core_tests.exe "$work/core-out" "$build/tests/core_tests.exe"

# Once whole, at Windows 10's settings, where the folder comes from the
# item dialog; then at XP's, where it comes from the browse dialog and the
# button is a plain one.
part "win_ui_tests.exe (x86), on win10"
set_system win10
gtest_run win_ui_tests.exe "$work/ui-out" "$build/tests/win_ui_tests.exe"
for row in "${systems[@]}"; do
    [[ $row == winxp64\ * ]] && window_row "$build/tests/win_ui_tests.exe" x86 "$row"
done
set_system

part "extract_driver.exe (x86)"
linux=
[ ! -d "$in/out-linux" ] || linux=$in/out-linux
driver_rows "$build/tests/extract_driver.exe" "$in/monster.sou" "$work/out" "$linux"
command_line_row "$build" x86 "$in/monster.sou" "$linux"

# The program's window as a person sees it, at each system's settings.
part "the window's pictures"
for version in winxp64 win10; do
    set_system "$version"
    wine "$build/ui/win32/speech-extractor.exe" >/dev/null 2>&1 &
    app=$!
    main=$(x_await "$x_main_window" 120)
    # Time to paint; the picture is for a person to look at.
    sleep 2
    xdotool getwindowgeometry --shell "$main" >"$out/window-$version.geometry"
    xwd -root -silent -out "$out/window-$version.xwd"
    wineserver -k || true
    wait "$app" || true
done
set_system
echo "The x86 rows passed in the emulated machine in $SECONDS s: ok"
