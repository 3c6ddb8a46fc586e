#!/usr/bin/env bash
# Runs a test program on an X server of its own, with a desktop's font:
#   at_desktop.sh "FONT SIZE" PROGRAM [ARG...]
# The server and whatever the program starts live in a PID namespace of
# their own and end with it.
set -euo pipefail
export LC_ALL=C.UTF-8
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
source "$scripts/own-namespace.sh" "$@"
font=$1
shift
source "$scripts/xvfb.sh"
start_xvfb 1600x1200x24
QT_QPA_PLATFORM=xcb SPEECH_DESKTOP_FONT=$font "$@"
