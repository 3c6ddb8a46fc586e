#!/usr/bin/env bash
# Runs a test program on an X server of its own, with a desktop's font:
#   at_desktop.sh "FONT SIZE" PROGRAM [ARG...]
# The server and whatever the program starts live in a PID namespace of
# their own and end with it.
set -euo pipefail
export LC_ALL=C.UTF-8
if [ "${SPEECH_AT_DESKTOP:-}" != "$$" ]; then
    # In a chroot / is no mount point to make private.
    propagation=private
    mountpoint -q / || propagation=unchanged
    namespace=(unshare --pid --fork --kill-child --mount-proc --propagation "$propagation")
    [ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-current-user "${namespace[@]:1}")
    # The script runs again as the namespace's first process, whose id is 1.
    SPEECH_AT_DESKTOP=1 exec "${namespace[@]}" "$BASH" "$0" "$@"
fi
trap 'exit 130' INT
trap 'exit 143' TERM
font=$1
shift
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb 1600x1200x24
QT_QPA_PLATFORM=xcb SPEECH_DESKTOP_FONT=$font "$@"
