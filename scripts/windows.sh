#!/usr/bin/env bash
# Cross-builds the Windows program (the Win32 window, one self-contained
# .exe), the core's tests and the driver with mingw-w64, then runs under Wine,
# headless on Xvfb: the tests, the window's tests with the system's own
# dialogs (at 96 and at 144 DPI), a driver run end to end, and the program
# itself, copied alone into a fresh prefix and driven like a user with
# xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/deps.sh g++-mingw-w64-x86-64 wine wine64 googletest xvfb xdotool fonts-wine
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DSPEECH_BUILD_BENCH=OFF -DSPEECH_WERROR=ON >/dev/null
cmake --build build-win -j"$(nproc)"

source scripts/wine-env.sh
ctest --test-dir build-win --output-on-failure

echo "== the window at 144 DPI"
(
    export WINEPREFIX="$root/build-win/wineprefix-144" WINE_DPI=144
    source scripts/wine-env.sh
    wine build-win/tests/win_ui_tests.exe --dpi=144 \
        --gtest_filter='Win32Window.OpensWithItsSetUp:Win32Window.TheButtonWidens*:Win32Window.ADpiChange*'
    wineserver -k || true
)

work=$(mktemp -d "$root/build-win/e2e.XXXXXX")
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$work"; kill "${wine_xvfb:-}" 2>/dev/null || true; }
trap cleanup EXIT
winpath() { winepath -w "$1" 2>/dev/null; }
expected_lines=$'Terminator byte not 0! At offset 48679\nAll done! 12 files dumped'

echo "== extract_driver.exe under Wine"
mkdir "$work/out-driver"
wine build-win/tests/make_sample_sou.exe "$(winpath "$work/monster.sou")"
wine build-win/tests/extract_driver.exe "$(winpath "$work/monster.sou")" "$(winpath "$work/out-driver")" \
    | tr -d '\r' >"$work/log"
diff -u <(printf '%s\n' "$expected_lines") "$work/log"
[ "$(ls "$work/out-driver" | wc -l)" -eq 12 ] || { echo "expected 12 WAVE files"; exit 1; }
for f in "$work"/out-driver/*.wav; do sox --i "$f" >/dev/null; done
status=0
wine build-win/tests/extract_driver.exe "$(winpath "$work/missing.sou")" "$(winpath "$work/out-driver")" \
    2>"$work/err" >/dev/null || status=$?
[ "$status" -eq 1 ] && grep -q '^Cannot open file "[A-Z]:\\.*missing.sou"\. ' "$work/err" || {
    echo "missing source: status $status, $(cat "$work/err")"
    exit 1
}
echo "12 files written and read back by sox; a missing source ends with status 1: ok"

echo "== speech-extractor.exe alone in a fresh prefix, driven with xdotool"
wineserver -k || true
(
    export WINEPREFIX="$work/prefix"
    source scripts/wine-env.sh
    mkdir "$work/app" "$work/out"
    cp build-win/ui/win32/speech-extractor.exe "$work/app/"
    wine "$work/app/speech-extractor.exe" >/dev/null 2>&1 &

    # Waits for a window whose name matches, up to 30 s; prints its id.
    await() {
        for _ in $(seq 150); do
            id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
            [ -n "$id" ] && { echo "$id"; return 0; }
            sleep 0.2
        done
        echo "no window '$1' appeared" >&2
        return 1
    }
    main=$(await '^Brinmoor Vadaze Speech Extractor$')
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove $((X + 150)) $((Y + 40)) click 1
    await '^Open$' >/dev/null
    sleep 0.5
    xdotool type --delay 10 "$(winpath "$work/monster.sou")"
    xdotool key Return
    await '^Choose a folder to save the speech files into$' >/dev/null
    sleep 0.5
    xdotool type --delay 10 "$(winpath "$work/out")"
    xdotool key Return
    for _ in $(seq 150); do
        wine build-win/tests/win_probe.exe 2>/dev/null | tr -d '\r' >"$work/window-log" || true
        grep -q '^All done!' "$work/window-log" && break
        sleep 0.2
    done
    printf '%s\n' "$(printf '*%.0s' $(seq 48))" "Opened $(winpath "$work/monster.sou")" "$expected_lines" \
        >"$work/expected-tail"
    tail -n 4 "$work/window-log" | diff -u "$work/expected-tail" -
    [ "$(wc -l <"$work/window-log")" -eq 11 ] || { echo "expected the 7 lines of the log's start and 4 of the run"; exit 1; }
    for f in "$work"/out-driver/*.wav; do cmp "$f" "$work/out/$(basename "$f")"; done
    if [ -x build/tests/extract_driver ]; then
        mkdir "$work/out-linux"
        build/tests/extract_driver "$work/monster.sou" "$work/out-linux" | diff -u <(printf '%s\n' "$expected_lines") -
        for f in "$work"/out-linux/*.wav; do cmp "$f" "$work/out/$(basename "$f")"; done
        echo "the same WAVE files as the Linux program's"
    fi
    [ -n "${SCREENSHOT:-}" ] && xwd -root -silent | convert xwd:- -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SCREENSHOT"
    wineserver -k || true
)
echo "the program alone in a fresh prefix: a click, a file and a folder give the 12 files and the log: ok"
