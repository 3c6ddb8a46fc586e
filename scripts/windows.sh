#!/usr/bin/env bash
# Cross-builds the core, its tests and the driver for 64-bit Windows with
# mingw-w64 (the program's resources included), then runs the tests and one
# driver run end to end under Wine, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/deps.sh g++-mingw-w64-x86-64 wine wine64 googletest
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DSPEECH_BUILD_UI=OFF -DSPEECH_BUILD_BENCH=OFF -DSPEECH_WERROR=ON >/dev/null
cmake --build build-win -j"$(nproc)"

export WINEPREFIX="$root/build-win/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot -i >/dev/null 2>&1 || true
ctest --test-dir build-win --output-on-failure

echo "== extract_driver.exe under Wine"
work=$(mktemp -d "$root/build-win/e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"
winpath() { winepath -w "$1" 2>/dev/null; }
wine build-win/tests/make_sample_sou.exe "$(winpath "$work/monster.sou")"
wine build-win/tests/extract_driver.exe "$(winpath "$work/monster.sou")" "$(winpath "$work/out")" | tr -d '\r' >"$work/log"
printf 'Terminator byte not 0! At offset 48679\nAll done! 12 files dumped\n' | diff -u - "$work/log"
[ "$(ls "$work/out" | wc -l)" -eq 12 ] || { echo "expected 12 WAVE files"; exit 1; }
for f in "$work"/out/*.wav; do sox --i "$f" >/dev/null; done
status=0
wine build-win/tests/extract_driver.exe "$(winpath "$work/missing.sou")" "$(winpath "$work/out")" \
    2>"$work/err" >/dev/null || status=$?
[ "$status" -eq 1 ] && grep -q '^Cannot open file "[A-Z]:\\.*missing.sou"\. ' "$work/err" || {
    echo "missing source: status $status, $(cat "$work/err")"
    exit 1
}
echo "12 files written and read back by sox; a missing source ends with status 1: ok"
