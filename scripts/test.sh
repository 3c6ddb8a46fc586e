#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh              the normal build, in build/
#   scripts/test.sh --sanitize   the core under ASan and UBSan, in build-sanitize/
#   scripts/test.sh --packages   prints what it installs besides deps.sh's
#                                own list: nothing
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" != --packages ] || exit 0

"$(dirname "$0")/deps.sh"

if [ "${1:-}" = "--sanitize" ]; then
    dir=build-sanitize
    flags=(-DCMAKE_BUILD_TYPE=Debug -DSPEECH_SANITIZE=ON -DSPEECH_BUILD_UI=OFF -DSPEECH_BUILD_BENCH=OFF)
else
    dir=build
    flags=(-DCMAKE_BUILD_TYPE=Release)
fi

cmake -S . -B "$dir" -DSPEECH_WERROR=ON "${flags[@]}"
cmake --build "$dir" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
