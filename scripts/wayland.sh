#!/usr/bin/env bash
# The Qt program as a native Wayland client, without XWayland, under the
# compositors of the desktops it runs on, each headless:
#  - sway, for each scale (1 and 2, and 1.5 where the compositor and Qt
#    scale by fractions): what the compositor says of the window (its app
#    id, the desktop entry's id, and its size, 320 x 223 logical pixels), a
#    screenshot whose button's picture must be the artwork drawn in the
#    screen's own pixels, and one whole run by keys typed through the
#    compositor's virtual keyboard: each dialog must belong to the window
#    and carry its title, and the WAVE files must be the driver's. Once more
#    with the GTK platform theme, which Debian's Qt recommends: its file
#    dialog must belong to the window too. Then the desktop tests, as a
#    Wayland client, at the desktops' three fonts.
#  - GNOME Shell at scale 2, as a GNOME session starts the program: a
#    Wayland client with the desktop entry's app id, its picture the artwork
#    drawn at 64 pixels, and a whole run by keys through mutter's remote
#    desktop, the completion list shown on the way, that writes the driver's
#    files; every window it opens but the main one has a parent, none is
#    left once its dialog is closed, and the main window has no subsurface
#    (from the program's own Wayland log); the run's last line is in view
#    (from the program's accessibility tree).
#   scripts/wayland.sh [OUTDIR]   and the window after each run, in the
#                                 screen's pixels, into OUTDIR/wayland-*.png
#                                 (and the program's Wayland log when a row
#                                 fails, OUTDIR/wayland-failed.log)
# It uses the build of scripts/test.sh (build/). Compositors refuse to run
# as root: as root, they and the program run as the user nobody, in a
# folder of nobody's inside one of root's.
# Everything it starts lives in a PID namespace of its own that ends with
# it, however it ends; at its end it fails if anything it started is left.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8

if [ "${SPEECH_OWN_NAMESPACE:-}" != "$PWD/scripts/wayland.sh" ]; then
    scripts/deps.sh sway wtype grim jq qt6-wayland qt6-gtk-platformtheme util-linux \
        gnome-shell dbus-daemon libglib2.0-bin at-spi2-core python3-pyatspi
    for tool in build/ui/qt/speech-extractor build/tests/extract_driver build/tests/make_sample_sou \
        build/tests/check_artwork build/tests/gnome_remote build/tests/desktop_tests; do
        [ -x "$tool" ] || { echo "wayland.sh: $tool is missing: run scripts/test.sh first" >&2; exit 1; }
    done
    # One run at a time: the lock is on this script, and goes on into the
    # namespace with the descriptor.
    exec 9<"$PWD/scripts/wayland.sh"
    flock 9
fi
source scripts/own-namespace.sh "$@"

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
# dialogs open in first.
env_of_user=(env -i -C "$user/home" HOME="$user/home" XDG_RUNTIME_DIR="$user/run" PATH=/usr/bin:/bin LC_ALL=C.UTF-8)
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
    # The program's own Wayland log of a row that failed, for whoever reads
    # why.
    if [ "$status" -ne 0 ] && [ -n "$shots" ] && [ -f "${app_log:-}" ]; then
        cp "$app_log" "$shots/wayland-failed.log"
    fi
    local left
    left=$(leftovers)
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

"${as[@]}" mkdir -m 700 "$user/home" "$user/run"
# Copies the user may run: the clone may be in a folder only root enters.
cp build/ui/qt/speech-extractor build/tests/gnome_remote build/tests/desktop_tests tests/ui/last_line_in_view.py \
    "$work/"
build/tests/make_sample_sou "$work/monster.sou"
chmod 644 "$work/monster.sou"
mkdir "$work/expected"
# The run's last line, which the program's log must show once it ends.
last_line=$(build/tests/extract_driver "$work/monster.sou" "$work/expected" | tail -1)
# Root's files readable to the user; the user's own folder is not root's to
# change.
find "$work" -path "$user" -prune -o -exec chmod a+rX {} +
for dir in "$user" "$user/home" "$user/run"; do
    [ "$(stat -c %a "$dir")" = 700 ] ||
        { echo "wayland.sh: the user's folder $dir is $(stat -c %a "$dir"), not 700" >&2; exit 1; }
done

main_title='Brinmoor Vadaze Speech Extractor'
folder_title='Choose a folder to save the speech files into'

# What the program's own Wayland log says: see wayland-log.awk.
app_log=$work/app.log
said() { awk -v what="$1" -f "$root/scripts/wayland-log.awk" "$app_log"; }

# Waits up to 15 s until the compositor has shown what the program last
# drew of its window: a frame shown, and none asked for and not yet shown.
await_shown() {
    for _ in $(seq 300); do
        [ "$(said shown)" = yes ] && return 0
        sleep 0.05
    done
    echo "the compositor shows no frame of the window" >&2
    return 1
}

# Waits up to 20 s until the WAVE files in folder $1 are the driver's.
await_driver_files() {
    for _ in $(seq 200); do
        if diff -q <(cd "$work/expected" && ls) <(cd "$1" && ls) >/dev/null 2>&1; then
            local f same=1
            for f in "$work"/expected/*.wav; do cmp -s "$f" "$1/$(basename "$f")" || same=; done
            [ -n "$same" ] && return 0
        fi
        sleep 0.1
    done
    echo "the run by keys wrote other files than the driver:" >&2
    diff <(cd "$work/expected" && ls) <(cd "$1" && ls) >&2 || true
    return 1
}

# Fails unless every window the program made but its main one has a parent
# and, but the main one, none is left open.
windows_belong() {
    local title parent state
    while IFS=$'\t' read -r title parent state _; do
        [ "$title" = "$main_title" ] && continue
        [ "$parent" != - ] || { echo "the window '$title' has no parent" >&2; return 1; }
        [ "$state" = closed ] || { echo "the window '$title' is still open" >&2; return 1; }
    done < <(said windows)
    if said popups | grep -q $'\topen\tpopup$'; then
        echo "a popup is still open" >&2
        return 1
    fi
    # The main window's controls are parts of it, never subsurfaces of
    # their own: Qt 6.4 damages those in the wrong place.
    if said popups | grep -q "^$main_title"$'\t.*\tsubsurface$'; then
        echo "the main window has subsurfaces: its controls became native windows" >&2
        return 1
    fi
}

# check_artwork's words, and whatever it says on its error output when it
# fails.
check_artwork() {
    local out
    if ! out=$("$root/build/tests/check_artwork" "$@" 2>"$work/check_artwork.err"); then
        echo "$out" >&2
        cat "$work/check_artwork.err" >&2
        return 1
    fi
    echo "$out"
}

# ---------------------------------------------------------------- sway

client() { run_as WAYLAND_DISPLAY="$wayland" SWAYSOCK="$swaysock" "$@"; }

# Starts sway on a headless output of 1600 x 1200 pixels at scale $1.
start_sway() {
    cat >"$work/sway.conf" <<EOF
xwayland disable
output HEADLESS-1 resolution 1600x1200 scale $1
default_border none
# The main window at its own size, where its corner falls on a whole
# pixel at every scale; a dialog floats when it has a parent.
for_window [app_id="^org\.example\.SpeechExtractor$" title="^Brinmoor Vadaze Speech Extractor$"] floating enable, move position 100 100
EOF
    chmod 644 "$work/sway.conf"
    start "$work/sway.log" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$work/sway.conf"
    sway_pid=$last
    wayland= swaysock=
    for _ in $(seq 100); do
        swaysock=$(find "$user/run" -maxdepth 1 -name 'sway-ipc.*' -print -quit 2>/dev/null) || true
        [ -S "$user/run/wayland-1" ] && [ -n "$swaysock" ] && wayland=wayland-1 && break
        kill -0 "$sway_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$wayland" ]; then
        echo "sway did not come up:" >&2
        cat "$work/sway.log" >&2
        return 1
    fi
    # Ready once it answers.
    for _ in $(seq 50); do
        client swaymsg -t get_version >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "sway does not answer" >&2
    return 1
}

stop_sway() {
    stop "$sway_pid"
    sway_pid=
    run_as sh -c 'rm -rf "$XDG_RUNTIME_DIR"/*'
}

# The compositor's windows, one a line: floating (or tiled), focused (or
# not), app id, title, x, y, width, height (logical pixels).
windows() {
    client swaymsg -t get_tree -r | jq -r '
        def views(floating): (.nodes[]? | views(floating)), (.floating_nodes[]? | views(true)),
            (select(.type == "con" or .type == "floating_con") | select(.pid != null)
             | [(if floating then "floating" else "tiled" end), (if .focused then "focused" else "-" end),
                (.app_id // "-"), (.name // ""), .rect.x, .rect.y, .rect.width, .rect.height] | @tsv);
        views(false)'
}

# Waits up to $2 seconds for a focused window titled $1; prints its line.
await_focused() {
    local line
    for _ in $(seq $((${2:-15} * 10))); do
        line=$(windows | awk -F'\t' -v t="$1" '$2 == "focused" && $4 == t' | head -1) || true
        [ -n "$line" ] && { echo "$line"; return 0; }
        sleep 0.1
    done
    echo "no focused window '$1' appeared; the compositor shows:" >&2
    windows >&2 || true
    return 1
}

# Keys through the compositor's virtual keyboard. A new keyboard is given
# to the focused window a moment after it appears.
keys() { client wtype -s 400 "$@"; }

# Fails unless the dialog in line $1 is titled $2 and belongs to the
# program's window: sway floats a window that has a parent.
belongs() {
    local floating title
    floating=$(cut -f1 <<<"$1")
    title=$(cut -f4 <<<"$1")
    [ "$title" = "$2" ] || { echo "the dialog is titled '$title', not '$2'" >&2; return 1; }
    [ "$floating" = floating ] ||
        { echo "the dialog '$title' has no parent: the compositor tiles it as a window of its own" >&2; return 1; }
}

# One row: scale $1, platform theme $2 (empty: none); with "run" as $3 a
# whole run is driven, else the file dialog is only opened and cancelled.
sway_row() {
    local scale=$1 theme=$2 what=$3 line x y width height
    echo "== sway, scale $scale, platform theme ${theme:-none}"
    start_sway "$scale"
    start "$app_log" WAYLAND_DISPLAY="$wayland" WAYLAND_DEBUG=1 QT_QPA_PLATFORM=wayland \
        QT_QPA_PLATFORMTHEME="$theme" "$work/speech-extractor"
    app_pid=$last
    line=$(await_focused "$main_title") || { tail -20 "$app_log" >&2; return 1; }
    IFS=$'\t' read -r _ _ app_id _ x y width height <<<"$line"
    [ "$app_id" = org.example.SpeechExtractor ] || { echo "the window's app id is '$app_id'" >&2; return 1; }
    [ "$width x $height" = "320 x 223" ] || { echo "the window is $width x $height, not 320 x 223" >&2; return 1; }
    echo "app id $app_id, $width x $height logical pixels, $(awk -v s="$scale" -v w="$width" -v h="$height" \
        'BEGIN { print w * s " x " h * s }') on screen"
    await_shown
    client grim - >"$work/shot.png"
    check_artwork "$work/shot.png" "$x" "$y" "$scale" || {
        [ -z "$shots" ] || cp "$work/shot.png" "$shots/wayland-scale-$scale-failed.png"
        return 1
    }

    # Tab from the log to the button, Space presses it.
    keys -k Tab -s 200 -k space
    line=$(await_focused Open) || return 1
    belongs "$line" Open
    if [ "$what" != run ]; then
        keys -k Escape
        # Qt's own dialog has the program's app id, GTK's the program's name.
        local kind="Qt's own"
        [ "$(cut -f3 <<<"$line")" = org.example.SpeechExtractor ] || kind="the system's ($(cut -f3 <<<"$line"))"
        echo "the file dialog, $kind, belongs to the window and is titled Open: ok"
    else
        local out="$user/out-$scale"
        run_as mkdir "$out"
        keys "$work/monster.sou" -k Return
        line=$(await_focused "$folder_title") || return 1
        belongs "$line" "$folder_title"
        keys "$out" -k Return
        await_driver_files "$out"
        await_focused "$main_title" >/dev/null
        windows_belong || { said windows >&2; return 1; }
        echo "both dialogs belong to the window; the run by keys wrote the driver's $(ls "$out" | wc -l) files: ok"
        # The window after its run, as the user sees it.
        await_shown
        [ -z "$shots" ] || client grim -g "$x,$y ${width}x$height" - >"$shots/wayland-scale-$scale.png"
    fi
    stop "$app_pid"
    app_pid=
    stop_sway
}

# The window's desktop tests as a Wayland client at scale 2, at GNOME's and
# Plasma's default fonts and a large one as Qt's GTK theme gives them: the
# font arrives, the button's texts fit, and after a run the log's last line
# is in view.
sway_fonts_row() {
    echo "== sway, scale 2, the desktop tests at the desktops' fonts"
    start_sway 2
    local font
    for font in "Cantarell 11" "Noto Sans 10" "Cantarell 14"; do
        client QT_QPA_PLATFORM=wayland SPEECH_DESKTOP_FONT="$font" "$work/desktop_tests" >"$work/desktop.log" 2>&1 ||
            { echo "the desktop tests at $font fail on Wayland:" >&2; cat "$work/desktop.log" >&2; return 1; }
        echo "the desktop tests at $font: $(grep -E '^\[  PASSED  \]' "$work/desktop.log")"
    done
    stop_sway
}

# ---------------------------------------------------------------- GNOME

# The D-Bus helper that types and takes screenshots in the GNOME session.
remote() {
    local answer
    echo "$*" >&"$remote_in"
    read -r -t 100 answer <&"$remote_out" || { echo "gnome_remote does not answer '$*'" >&2; return 1; }
    [ "$answer" = ok ] || { echo "gnome_remote: '$*': $answer" >&2; return 1; }
}

# Waits up to $2 seconds (15) until the program's window titled $1 has the
# keyboard, by the program's own log. $3, when given, is a key to press
# each second meanwhile: GNOME opens on its overview, which holds the
# keyboard until it is left.
await_keyboard() {
    local i
    for i in $(seq $((${2:-15} * 20))); do
        [ "$(said focus)" = "$1" ] && return 0
        if [ -n "${3:-}" ] && [ $((i % 20)) -eq 0 ]; then remote key "$3"; fi
        sleep 0.05
    done
    echo "the window '$1' never got the keyboard; the program's windows:" >&2
    said windows >&2
    # The screen as it was, for whoever reads why.
    if [ -n "$shots" ] && remote shot "$user/screen.png"; then
        run_as cat "$user/screen.png" >"$shots/wayland-gnome-failed.png"
    fi
    return 1
}

# Types $1 a character at a time, each once: the program's log must show
# its key come, within five seconds (it shows one at once unless the
# program is busy), before the next is typed; a key that reaches no window
# fails the row.
type_keys() {
    local text=$1 i c before n
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        before=$(grep -c 'wl_keyboard[@#][0-9]*\.key(' "$app_log" || true)
        remote type "$c"
        for _ in $(seq 100); do
            n=$(grep -c 'wl_keyboard[@#][0-9]*\.key(' "$app_log" || true)
            [ "$n" -ge $((before + 2)) ] && continue 2
            sleep 0.05
        done
        echo "the key '$c' of '$text' reached no window" >&2
        return 1
    done
}

# Presses Return in the dialog titled $1, which must be open, and waits up
# to three seconds for it to close. Qt's own dialog (the program's app id)
# closes on that one. GTK's takes a Return for its completion list, or for
# going into the folder typed, as it does a user's: where it is still open,
# a second Return accepts, and none after that.
accept() {
    local title=$1 presses=1 i
    state() { said windows | awk -F'\t' -v t="$title" '$1 == t { s = $3 } END { print s }'; }
    app_id() { said windows | awk -F'\t' -v t="$title" '$1 == t { a = $4 } END { print a }'; }
    [ "$(state)" = open ] || { echo "no dialog '$title' is open to accept" >&2; return 1; }
    [ "$(app_id)" = org.example.SpeechExtractor ] || presses=2
    for ((i = 1; i <= presses; i++)); do
        remote key Return
        for _ in $(seq 60); do
            [ "$(state)" = closed ] && return 0
            sleep 0.05
        done
    done
    echo "the dialog '$title' is still open after $presses Return(s)" >&2
    return 1
}

gnome_row() {
    local scale=2
    echo "== GNOME Shell $(gnome-shell --version | awk '{ print $NF }'), scale $scale"
    # Buses of its own: the session's, and a system bus with no services on
    # it, which the shell asks of power, network and logind (where systemd
    # has left its folder of seats) and goes on without; with no system bus
    # at all it aborts.
    start "$work/system-bus.log" dbus-daemon --session --nofork --nopidfile --address="unix:path=$user/run/system_bus"
    start "$work/session-bus.log" dbus-daemon --session --nofork --nopidfile --address="unix:path=$user/run/bus"
    env_of_user+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$user/run/bus"
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$user/run/system_bus")
    for _ in $(seq 100); do
        [ -S "$user/run/bus" ] && [ -S "$user/run/system_bus" ] && break
        sleep 0.05
    done
    run_as gsettings set org.gnome.desktop.interface scaling-factor "$scale"
    start "$work/gnome-shell.log" gnome-shell --headless --wayland --no-x11 --virtual-monitor 1600x1200
    local shell_pid=$last
    run_as gdbus wait --session --timeout 60 org.gnome.Mutter.RemoteDesktop &&
        run_as gdbus wait --session --timeout 60 org.gnome.Shell.Screenshot || {
        echo "GNOME Shell did not come up:" >&2
        tail -30 "$work/gnome-shell.log" >&2
        return 1
    }
    local socket
    socket=$(cd "$user/run" && ls -d wayland-[0-9] 2>/dev/null | head -1) ||
        { echo "GNOME Shell made no Wayland socket" >&2; return 1; }
    # A simple command, so that its process is the helper's own.
    coproc "${as[@]}" "${env_of_user[@]}" "$work/gnome_remote" 2>"$work/remote.log"
    remote_pid=$COPROC_PID
    remote_in=${COPROC[1]} remote_out=${COPROC[0]}
    started+=("$remote_pid")
    local ready=
    read -r -t 100 ready <&"$remote_out" || true
    [ "$ready" = ready ] || { echo "no remote-desktop session:" >&2; cat "$work/remote.log" >&2; return 1; }
    # At a typist's pace: a key that comes while the completion list takes
    # the keyboard or gives it back reaches no window, as a user's would.
    remote pace 45

    # As a GNOME session starts a program: no platform asked for; with its
    # accessibility on, as a screen reader turns it on.
    start "$app_log" WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=1 XDG_SESSION_TYPE=wayland \
        XDG_CURRENT_DESKTOP=GNOME QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/speech-extractor"
    local app_pid=$last
    await_keyboard "$main_title" 20 Escape || { tail -20 "$app_log" >&2; return 1; }
    said globals | grep -qx xdg_wm_base || { echo "the program is no Wayland client" >&2; return 1; }
    local main
    main=$(said windows | head -1)
    [ "$(cut -f4 <<<"$main")" = org.example.SpeechExtractor ] ||
        { echo "the window's app id is '$(cut -f4 <<<"$main")'" >&2; return 1; }
    echo "a Wayland client, app id org.example.SpeechExtractor: ok"
    await_shown
    remote window "$user/window.png"
    # Read as the user: the folder is the user's.
    run_as cat "$user/window.png" >"$work/window.png"
    check_artwork "$work/window.png" find find "$scale" || {
        [ -z "$shots" ] || cp "$work/window.png" "$shots/wayland-gnome-failed.png"
        return 1
    }

    # Tab from the log to the button, Space presses it; the path typed
    # brings up the list of names that complete it.
    remote key Tab
    remote key space
    await_keyboard Open
    type_keys "$work/monster."
    local i
    for i in $(seq 100); do
        said popups | grep -q $'^Open\t' && break
        sleep 0.05
    done
    [ "$i" -lt 100 ] || {
        echo "no completion list showed on the file dialog; the program's windows:" >&2
        said windows >&2
        return 1
    }
    type_keys sou
    accept Open
    await_keyboard "$folder_title"
    local out="$user/out-gnome"
    run_as mkdir "$out"
    type_keys "$out"
    accept "$folder_title"
    await_driver_files "$out" || {
        echo "the program's windows:" >&2
        said windows >&2
        return 1
    }
    await_keyboard "$main_title"
    windows_belong || { said windows >&2; return 1; }
    echo "every window but the main one had a parent and is closed; the completion list was the file dialog's;"
    echo "the run by keys wrote the driver's $(ls "$out" | wc -l) files: ok"
    # What a person waits for, at GNOME's own font: the run's last line in
    # view, as the program's accessibility tree tells it.
    run_as /usr/bin/python3 "$work/last_line_in_view.py" speech-extractor "$last_line"
    if [ -n "$shots" ]; then
        await_shown
        remote window "$user/window.png"
        run_as cat "$user/window.png" >"$shots/wayland-gnome.png"
    fi
    stop "$app_pid"
    exec {remote_in}>&-
    stop "$remote_pid" "$shell_pid"
}

# ---------------------------------------------------------------- rows

# The first row, at scale 1, tells from the program's own log what the
# compositor offers: a fractional scale reaches a client only through the
# fractional-scale protocol, which Debian 12's sway (1.7) lacks.
# SPEECH_WAYLAND_ROWS names the compositors to try (both: "sway gnome").
rows=" ${SPEECH_WAYLAND_ROWS:-sway gnome} "
for row in $rows; do
    [ "$row" = sway ] || [ "$row" = gnome ] ||
        { echo "wayland.sh: no row '$row' (SPEECH_WAYLAND_ROWS takes sway and gnome)" >&2; exit 1; }
done
if [[ $rows == *" sway "* ]]; then
sway_row 1 "" run
globals=$(said globals)
grep -qx wl_compositor <<<"$globals" || { echo "the program's log lists no globals: no probe" >&2; exit 1; }
scales=(2)
if grep -qx wp_fractional_scale_manager_v1 <<<"$globals"; then
    scales+=(1.5)
else
    echo "!! no scale 1.5: this compositor ($(sway --version)) offers no fractional scaling"
fi
for scale in "${scales[@]}"; do
    sway_row "$scale" "" run
done
sway_row 2 gtk3 open
sway_fonts_row
echo "The program runs natively on Wayland under sway at scales 1 ${scales[*]}: ok"
fi
if [[ $rows == *" gnome "* ]]; then
    gnome_row
    echo "The program runs natively on Wayland under GNOME Shell: ok"
fi
