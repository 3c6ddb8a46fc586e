#!/usr/bin/env bash
# The window started where there is no desktop: with no display named at
# all, and with one named where no server listens. Each must end with
# status 1 and one line on standard error that points to speech-extract,
# and nothing of Qt's own abort; a platform the user named says Qt's words too.
#   check_no_desktop.sh PATH-TO-speech-extractor
set -u
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# A display number no X server has, by its socket file or its abstract name.
free=90
while [ -e "/tmp/.X11-unix/X$free" ] || grep -q "@/tmp/.X11-unix/X$free\$" /proc/net/unix; do
    free=$((free + 1))
done
failed=0
row() {
    local name=$1
    shift
    local out err status
    # No QT_QPA_PLATFORM: Qt picks its platform as it does for a user; an
    # empty runtime folder holds no Wayland socket.
    out=$(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home" LANG=C.UTF-8 "$@" "$program" \
        2>"$home/err")
    status=$?
    err=$(cat "$home/err")
    local problem=""
    [ $status -eq 1 ] || problem="status $status, not 1"
    [ -z "$out" ] || problem="${problem:+$problem; }something on standard output"
    [ "$(wc -l <"$home/err")" -eq 1 ] || problem="${problem:+$problem; }$(wc -l <"$home/err") lines on standard error, not 1"
    grep -qF "'speech-extract FILE DIR'" "$home/err" || problem="${problem:+$problem; }the line doesn't name speech-extract"
    if [ -n "$problem" ]; then
        echo "$name: $problem"
        echo "--- it said:"
        printf '%s\n' "$err"
        failed=1
    else
        echo "$name: status 1 and one line: ok"
    fi
}
row "no display named"
row "DISPLAY=:$free, where no server listens" DISPLAY=":$free"
row "WAYLAND_DISPLAY naming no compositor" WAYLAND_DISPLAY=wayland-none
# A platform the user names that Qt can't start: Qt's own words say why,
# then the line; none of Qt's abort.
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=no-such-platform \
    "$program" >/dev/null 2>"$home/err"
status=$?
if [ $status -eq 1 ] && grep -q 'no-such-platform' "$home/err" &&
    tail -1 "$home/err" | grep -qF "'speech-extract FILE DIR'"; then
    echo "a platform named that Qt can't start: status 1, Qt's words, then the line: ok"
else
    echo "a platform named that Qt can't start: status $status; it said:"
    cat "$home/err"
    failed=1
fi
exit $failed
