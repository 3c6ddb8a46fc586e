#!/usr/bin/env bash
# Runs the program headless under Xvfb, drives one run with xdotool (a small
# sample file, a fresh output folder) and saves a picture of the window.
#   scripts/screenshot.sh [OUT.png]      default: docs/screenshot.png
set -euo pipefail
cd "$(dirname "$0")/.."
# What it starts (Xvfb, Wine, the program) ends with it.
source scripts/own-namespace.sh "$@"
out=$(realpath -m "${1:-docs/screenshot.png}")

scripts/deps.sh xvfb xdotool x11-apps imagemagick
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target speech-extractor make_sample_sou >/dev/null

work=$(mktemp -d)
trap 'kill ${qt_app:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/out"
build/tests/make_sample_sou "$work/monster.sou"

source scripts/xvfb.sh
start_xvfb 640x480x24
source scripts/qt-run.sh
qt_run build/ui/qt/speech-extractor "$work/monster.sou" "$work/out"
mkdir -p "$(dirname "$out")"
xwd -root -silent | convert xwd:- -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "wrote $out ($(ls "$work/out" | wc -l) WAVE files)"
