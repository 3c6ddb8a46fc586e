#!/usr/bin/env bash
# The window's runs as a screen reader hears them (tests/ui/announcements.py),
# on an X server and a session bus of their own, in a PID namespace that
# ends with the test.
#   check_announcement.sh PROGRAM MAKE_SAMPLE_SOU
set -euo pipefail
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/own-namespace.sh" "$@"
program=$1 make_sample=$2
source "$here/../../scripts/xvfb.sh"
session_work
start_xvfb 1600x1200x24
"$make_sample" "$work/monster.sou"
# A file that is no speech file.
printf 'no speech here\n' >"$work/other.sou"
mkdir "$work/out"
# The lines each run must end with: the sample's twelve entries all read,
# and the other file stopped at its first block.
line='All done! 12 files dumped'
other_line='SOU block missing!'
export HOME=$work
# What the bus, the registry and the portals say of themselves is left
# out of the listener's own words.
status=0
dbus-run-session -- python3 "$here/announcements.py" "$program" "$here/desktop.py" \
    "$work/monster.sou" "$work/other.sou" "$work/out" "$line" "$other_line" 2>"$work/said" || status=$?
grep -v 'dbus-daemon\|SpiRegistry\|xdg-desktop-portal' "$work/said" >&2 || true
exit "$status"
