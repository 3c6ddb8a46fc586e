# Sourced by scripts/wayland.sh, inside its namespace: what every row
# shares. The user the compositors run as, their folders and buses,
# starting and stopping what the rows start (and, at the end, failing where
# any of it is left running), waiting for an event, the run through both
# dialogs, and the sample with the driver's files the run must write.
# shellcheck shell=bash

root=$PWD
# A native client or none: no X server is reached, XWayland or other.
unset DISPLAY
if command -v Xwayland >/dev/null; then
    echo "!! Xwayland is installed; the compositors are told not to start it"
fi

# Root's folder, which the user reads; the user's own inside it.
work=$(mktemp -d)
chmod 755 "$work"
shots=${1:-}
[ -n "$shots" ] && mkdir -p "$shots"
as=()
if [ "$(id -u)" -eq 0 ]; then
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    install -d -o nobody -g nogroup -m 700 "$work/user"
else
    install -d -m 700 "$work/user"
fi
user=$work/user
# In the user's home, as a session starts its programs: the folder the
# dialogs open in first. One session bus for every row, and a system bus
# with no services on it, which GNOME Shell asks of power, network and
# logind and goes on without; with no system bus at all it aborts.
env_of_user=(env -i -C "$user/home" HOME="$user/home" XDG_RUNTIME_DIR="$user/run" PATH=/usr/bin:/bin
    LC_ALL=C.UTF-8 DBUS_SESSION_BUS_ADDRESS="unix:path=$user/run/bus"
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$user/run/system_bus")
run_as() { "${as[@]}" "${env_of_user[@]}" "$@"; }

# The processes it started, by their ids: each one's $! is the program's
# own, since setpriv and env replace themselves with it.
started=()
# start LOG VAR=VALUE... PROGRAM ARG...: starts the program as the user, in
# the background, its output into LOG (root's); $last is its process.
start() {
    local log=$1
    shift
    "${as[@]}" "${env_of_user[@]}" "$@" >"$log" 2>&1 &
    last=$!
    started+=("$last")
}
# Ends the processes given, the last first; one that outlasts five seconds
# of SIGTERM is killed.
stop() {
    local i pid state
    for ((i = $#; i >= 1; i--)); do
        pid=${!i}
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 50); do
            state=
            read -r _ _ state _ 2>/dev/null </proc/"$pid"/stat || true
            [ -z "$state" ] || [ "$state" = Z ] && break
            sleep 0.1
        done
        [ -z "$state" ] || [ "$state" = Z ] || kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
# The processes of this namespace but this script, from /proc: no command
# of its own is started to look, so none is counted.
leftovers() {
    local dir pid state comm
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        # This script, and the subshell that runs this when its output is
        # read.
        [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ] && continue
        read -r _ comm state _ 2>/dev/null <"$dir/stat" || continue
        [ "$state" = Z ] && continue
        echo "$pid $comm"
    done
}
cleanup() {
    local status=$?
    # Every step, whatever the one before it did.
    set +e
    stop "${started[@]}"
    # What a stopped bus leaves ends by itself (the document portal's
    # fusermount3 unmounting its folder): a process still here after 5 s
    # was left running.
    local left i
    for ((i = 0; i < 50; i++)); do
        left=$(leftovers)
        [ -n "$left" ] || break
        sleep 0.1
    done
    if [ -n "$left" ]; then
        echo "wayland.sh: processes it started are left running:" >&2
        echo "$left" >&2
        status=1
    fi
    # The user's files by the user, then root's folder by root; where the
    # user's can't all go, root leaves the folder and says where it is.
    if [ -d "$user" ] && ! "${as[@]}" find "$user" -mindepth 1 -delete; then
        echo "wayland.sh: the user's files in $user could not all be removed; $work is left" >&2
        exit 1
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# await_until SECONDS WHY COMMAND...: runs COMMAND every tenth of a second
# until it succeeds, for up to SECONDS; then says WHY and fails. What it
# waits for is the event; nothing is done again meanwhile.
await_until() {
    local tenths=$(($1 * 10)) why=$2 i
    shift 2
    for ((i = 0; i < tenths; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    echo "$why" >&2
    return 1
}

# Waits up to 20 s until the window titled $2 has the keyboard, as the
# compositor's list of windows $1 says: the title first in each line, and
# "focused" fifth; prints its line. With "shown" as $3, the window's being
# listed is enough.
await_window() {
    local list=$1 title=$2 focus=${3:-focused}
    window_line() {
        line=$("$list" | awk -F'\t' -v t="$title" -v f="$focus" '$1 == t && (f == "shown" || $5 == f)' | head -1)
        [ -n "$line" ]
    }
    local line
    await_until 20 "no window '$title' has the keyboard; the compositor lists:" window_line ||
        { "$list" >&2; return 1; }
    echo "$line"
}

"${as[@]}" mkdir -m 700 "$user/home" "$user/run"
# Copies the user may run: the clone may be in a folder only root enters.
cp build/ui/qt/speech-extractor build/tests/desktop_tests tests/ui/desktop.py "$work/"
build/tests/make_sample_sou "$work/monster.sou"
mkdir "$work/expected"
build/tests/extract_driver "$work/monster.sou" "$work/expected" >/dev/null
# The run's last line, which the program's log must show once it ends: the
# sample holds 12 entries.
last_line="All done! 12 files dumped"
# Root's files readable to the user; the user's own folder is not root's to
# change.
find "$work" -path "$user" -prune -o -exec chmod a+rX {} +
for dir in "$user" "$user/home" "$user/run"; do
    [ "$(stat -c %a "$dir")" = 700 ] ||
        { echo "wayland.sh: the user's folder $dir is $(stat -c %a "$dir"), not 700" >&2; exit 1; }
done

start "$work/system-bus.log" dbus-daemon --session --nofork --nopidfile --address="unix:path=$user/run/system_bus"
start "$work/session-bus.log" dbus-daemon --session --nofork --nopidfile --address="unix:path=$user/run/bus"
await_until 10 "wayland.sh: the buses did not come up" test -S "$user/run/bus" -a -S "$user/run/system_bus" ||
    { cat "$work"/*bus.log >&2; exit 1; }

main_title='Brinmoor Vadaze Speech Extractor'
button='Select the monster.sou file'
folder_title='Choose a folder to save the speech files into'

desktop() { run_as /usr/bin/python3 "$work/desktop.py" "$@"; }

# The WAVE files in folder $1 are the driver's, byte for byte.
driver_files() {
    local f
    diff -q <(cd "$work/expected" && ls) <(cd "$1" && ls) >/dev/null 2>&1 || return 1
    for f in "$work"/expected/*.wav; do cmp -s "$f" "$1/${f##*/}" || return 1; done
}

# check_artwork's words, and whatever it says on its error output when it
# fails; a failed screenshot is kept in OUTDIR.
check_artwork() {
    local shot=$1 name=$2 out
    shift 2
    if ! out=$("$root/build/tests/check_artwork" "$shot" "$@" 2>"$work/check_artwork.err"); then
        echo "$out" >&2
        cat "$work/check_artwork.err" >&2
        [ -z "$shots" ] || cp "$shot" "$shots/wayland-$name-failed.png"
        return 1
    fi
    echo "$out"
}

# One run through both dialogs of program $1, as a person clicks and types
# names, into the user's folder $2; $3 is the command that waits until the
# dialog titled as it is told has the keyboard and belongs to the window.
# $4, when given, is the command that gives the file dialog the file's
# name (program and name its arguments) in place of filling it in.
run_through_dialogs() {
    local app=$1 out=$2 await=$3 name=$work/monster.sou
    run_as mkdir "$out"
    desktop press "$app" "$button"
    "$await" Open
    if [ -n "${4:-}" ]; then "$4" "$app" "$name"; else desktop fill "$app" Open "$name"; fi
    desktop accept "$app" Open
    "$await" "$folder_title"
    desktop fill "$app" "$folder_title" "$out"
    desktop accept "$app" "$folder_title"
    await_until 20 "the run wrote other files than the driver:" driver_files "$out" ||
        { diff <(cd "$work/expected" && ls) <(cd "$out" && ls) >&2; return 1; }
}
