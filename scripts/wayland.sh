#!/usr/bin/env bash
# The Qt program as a native Wayland client, without XWayland, under the
# compositors of the desktops it runs on, each headless. What is checked is
# asked of those who know: the compositor, for the program's windows, their
# parents, app ids and focus; the program's accessibility tree, for its
# controls and dialogs, which a person's clicks drive (tests/ui/desktop.py).
#  - sway, at scales 1 and 2, and 1.5 where the compositor offers it: the
#    window's app id and size; one whole run through both dialogs, each of
#    which must take the keyboard and belong to the window, writing the
#    driver's WAVE files; then the button's picture in a screenshot, and
#    the run's last line in view. Once more with the GTK platform theme:
#    its file dialog must belong to the window too. Then the desktop tests,
#    as a Wayland client, at the desktops' three fonts.
#  - GNOME Shell at scale 2, the program started as a GNOME session starts
#    it: the same run, the file name's completion list shown on the way by
#    one key typed; every window but the main one has the window it belongs
#    to as its parent, and is gone once closed; the main window has no
#    surface but its own; its picture, and the run's last line in view.
#    Then the caption whole in the title bar Qt draws there, at GNOME's
#    font and a large one.
#  - KDE Plasma 6 (Debian 13's), KWin nested in a headless sway, at scale
#    2, KWin and the program started as a Plasma session starts them, with
#    KDE's platform theme and dialogs: the caption whole in Breeze's title
#    bar; the same run; each dialog and the error box has the keyboard,
#    the main window as its parent, and is gone once closed, as KWin's own
#    script lists its windows; the main window has no surface but its
#    own, as KWin's trace of the program's requests says; the desktop's
#    font; the window's picture and the run's last line in view; then, in
#    German, Qt's and KDE's words in KDE's file dialog; then the caption
#    whole at a large title bar font.
#   scripts/wayland.sh [OUTDIR]   and the window after each run, in the
#                                 screen's pixels, into OUTDIR/wayland-*.png
#   scripts/wayland.sh --packages prints the Debian packages it installs
# SPEECH_WAYLAND_ROWS names the compositors to try, apart by spaces, tabs
# or lines; unset or empty, "sway gnome", and plasma on a Debian 13 or
# later, whose Plasma 6 the row needs. A row that can't run, or no row
# run, fails the stage. It uses the build of scripts/test.sh (build/).
# Compositors refuse to run as root: as root, they and the program run as
# the user nobody, in a folder of nobody's inside one of root's.
# Everything it starts lives in a PID namespace of its own that ends with
# it, however it ends; at its end it fails if anything it started is left.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8

# Plasma where the system's is Plasma 6, whose platform theme Qt 6 takes:
# Debian 13 on, or Debian's testing, which names no version. Known from
# the system itself, not from its package lists, which may be stale:
# where Plasma 6 should be and can't be installed, the stage fails.
plasma_offered() (
    # shellcheck disable=SC1091
    . /etc/os-release 2>/dev/null || exit 1
    [ "${ID:-}" = debian ] && { [ -z "${VERSION_ID:-}" ] || [ "${VERSION_ID%%.*}" -ge 13 ]; }
)
# Empty is unset: an empty value in CI's settings drops no row.
if [ -z "${SPEECH_WAYLAND_ROWS:-}" ]; then
    SPEECH_WAYLAND_ROWS="sway gnome"
    if plasma_offered; then
        SPEECH_WAYLAND_ROWS+=" plasma"
    elif [ "${1:-}" != --packages ]; then
        echo "!! no Plasma row: this system is no Debian 13 or later, whose Plasma 6 has a platform theme for Qt 6"
    fi
    export SPEECH_WAYLAND_ROWS
fi
# The names, apart by any white space; each known, and at least one.
read -r -d '' -a row_names <<<"$SPEECH_WAYLAND_ROWS" || true
rows=" ${row_names[*]} "
for row in "${row_names[@]}"; do
    [ "$row" = sway ] || [ "$row" = gnome ] || [ "$row" = plasma ] ||
        { echo "wayland.sh: no row '$row' (SPEECH_WAYLAND_ROWS takes sway, gnome and plasma)" >&2; exit 1; }
done
[ ${#row_names[@]} -gt 0 ] || { echo "wayland.sh: SPEECH_WAYLAND_ROWS names no row" >&2; exit 1; }
packages=(sway grim jq wayland-utils qt6-wayland qt6-gtk-platformtheme util-linux
    gnome-shell dbus-daemon libglib2.0-bin at-spi2-core python3-pyatspi xdg-desktop-portal-gnome)
if [[ $rows == *" plasma "* ]]; then
    plasma_offered || { echo "wayland.sh: the row plasma needs Debian 13 or later, whose Plasma 6 has a platform theme for Qt 6" >&2; exit 1; }
    packages+=(kwin-wayland plasma-integration libkscreen-bin kde-style-breeze-data)
fi
# --packages: the Debian packages it installs for its rows here.
[ "${1:-}" != --packages ] || { echo "${packages[*]}"; exit 0; }
if [ "${SPEECH_OWN_NAMESPACE:-}" != "$PWD/scripts/wayland.sh" ]; then
    scripts/deps.sh "${packages[@]}"
    for tool in build/ui/qt/speech-extractor build/tests/extract_driver build/tests/make_sample_sou \
        build/tests/check_artwork build/tests/check_caption build/tests/desktop_tests; do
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

# ---------------------------------------------------------------- sway

client() { run_as WAYLAND_DISPLAY="$wayland" SWAYSOCK="$swaysock" "$@"; }

# Starts sway on a headless output of 1600 x 1200 pixels (or $2) at scale
# $1.
start_sway() {
    cat >"$work/sway.conf" <<EOF
xwayland disable
output HEADLESS-1 resolution ${2:-1600x1200} scale $1
default_border none
# The main window at its own size, where its corner falls on a whole
# pixel at every scale; a dialog floats when it has a parent.
for_window [app_id="^org\.example\.SpeechExtractor$" title="^$main_title$"] floating enable, move position 100 100
EOF
    chmod 644 "$work/sway.conf"
    start "$work/sway.log" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$work/sway.conf"
    sway_pid=$last
    wayland=wayland-1
    sway_answers() {
        swaysock=$(find "$user/run" -maxdepth 1 -name 'sway-ipc.*' -print -quit 2>/dev/null)
        [ -S "$user/run/$wayland" ] && [ -n "$swaysock" ] && client swaymsg -t get_version >/dev/null 2>&1
    }
    await_until 10 "sway did not come up:" sway_answers || { cat "$work/sway.log" >&2; return 1; }
}

stop_sway() {
    stop "$sway_pid"
    run_as sh -c 'rm -f "$XDG_RUNTIME_DIR"/wayland-* "$XDG_RUNTIME_DIR"/sway-ipc.*'
}

# sway's windows, one a line: title, floating (sway floats a window that
# has a parent) or tiled, app id, shell, focused or not, x, y, width, height
# (logical pixels).
windows() {
    client swaymsg -t get_tree -r | jq -r '
        def views(floating): (.nodes[]? | views(floating)), (.floating_nodes[]? | views(true)),
            (select(.type == "con" or .type == "floating_con") | select(.pid != null)
             | [(.name // ""), (if floating then "floating" else "tiled" end), (.app_id // "-"), (.shell // "-"),
                (if .focused then "focused" else "-" end), .rect.x, .rect.y, .rect.width, .rect.height]
             | @tsv);
        views(false)'
}

# The dialog titled $1 has the keyboard and belongs to the window.
await_sway_dialog() {
    local line
    line=$(await_window windows "$1") || return 1
    [ "$(cut -f2 <<<"$line")" = floating ] ||
        { echo "the dialog '$1' has no parent: sway tiles it as a window of its own" >&2; return 1; }
    echo "the dialog '$1' has the keyboard and belongs to the window ($(cut -f3,4 --output-delimiter=", " <<<"$line"))"
}

# One row: scale $1, platform theme $2 (empty: none); with "run" as $3 a
# whole run, else the file dialog is only opened and cancelled.
sway_row() {
    local scale=$1 theme=$2 what=$3 line app x y width height
    echo "== sway, scale $scale, platform theme ${theme:-none}"
    start_sway "$scale"
    start "$work/app.log" WAYLAND_DISPLAY="$wayland" QT_QPA_PLATFORM=wayland QT_QPA_PLATFORMTHEME="$theme" \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/speech-extractor"
    app=$last
    line=$(await_window windows "$main_title") || { cat "$work/app.log" >&2; return 1; }
    IFS=$'\t' read -r _ _ app_id shell _ x y width height <<<"$line"
    [ "$shell" = xdg_shell ] || { echo "the window is shown through $shell, not as a Wayland client" >&2; return 1; }
    [ "$app_id" = org.example.SpeechExtractor ] || { echo "the window's app id is '$app_id'" >&2; return 1; }
    [ "$width x $height" = "320 x 223" ] || { echo "the window is $width x $height, not 320 x 223" >&2; return 1; }
    echo "a Wayland client, app id $app_id, $width x $height logical pixels"
    if [ "$what" != run ]; then
        desktop press "$app" "$button"
        await_sway_dialog Open
        desktop cancel "$app" Open
        await_window windows "$main_title" >/dev/null
    else
        run_through_dialogs "$app" "$user/out-$scale" await_sway_dialog
        await_window windows "$main_title" >/dev/null
        [ "$(windows | wc -l)" = 1 ] || { echo "windows are left open:" >&2; windows >&2; return 1; }
        echo "the run wrote the driver's $(ls "$user/out-$scale" | wc -l) files, and left the window alone"
        client grim - >"$work/shot.png"
        check_artwork "$work/shot.png" "scale-$scale" "$x" "$y" "$scale"
        [ -z "$shots" ] || client grim -g "$x,$y ${width}x$height" - >"$shots/wayland-scale-$scale.png"
        desktop last-line "$app" "$last_line"
    fi
    stop "$app"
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

# The shell's windows, one a line: title, its parent's title (or "-"), app
# id, "wayland" for a Wayland client, "focused" or "-", "menu" for a popup
# list or "window", and how many surfaces the window shows: its own and its
# subsurfaces.
gnome_windows() {
    desktop shell '
        const surfaces = a => (a.constructor.$gtype.name.startsWith("MetaSurfaceActor") ? 1 : 0) +
            a.get_children().reduce((n, c) => n + surfaces(c), 0);
        global.get_window_actors().map(a => {
            const w = a.meta_window, parent = w.get_transient_for();
            return [w.get_title() ?? "", parent ? parent.get_title() : "-", w.get_wm_class() ?? "-",
                w.get_client_type() === Meta.WindowClientType.WAYLAND ? "wayland" : "x11",
                w.has_focus() ? "focused" : "-",
                [Meta.WindowType.DROPDOWN_MENU, Meta.WindowType.POPUP_MENU, Meta.WindowType.COMBO]
                    .includes(w.get_window_type()) ? "menu" : "window", surfaces(a)].join("\t");
        }).join("\n")'
}

# As await_window, with the screen as it was kept in OUTDIR when it fails.
await_gnome_window() {
    await_window gnome_windows "$@" && return 0
    gnome_screenshot Screenshot false "$user/screen.png" && [ -n "$shots" ] &&
        run_as cat "$user/screen.png" >"$shots/wayland-gnome-failed.png"
    return 1
}

# Types the character $1 (ASCII) through the shell's own virtual keyboard,
# made when the row starts.
gnome_type() {
    local keysym
    keysym=$(printf %d "'$1")
    desktop shell "
        const t = GLib.get_monotonic_time();
        globalThis.speechKeyboard.notify_keyval(t, $keysym, 1 /* pressed */);
        globalThis.speechKeyboard.notify_keyval(t + 1000, $keysym, 0 /* released */);
        ''" >/dev/null
}

# The dialog titled $1 has the keyboard, and the main window is its parent.
# Then a / is typed, as a person starts a path: GTK's dialog shows its name
# field only once a key is typed (its setting for that goes unread when Qt
# shows it); in Qt's, whose field has the keyboard, it is the path's start.
await_gnome_dialog() {
    local line parent
    line=$(await_gnome_window "$1") || return 1
    parent=$(cut -f2 <<<"$line")
    [ "$parent" = "$main_title" ] || { echo "the dialog '$1' has '$parent' as its parent" >&2; return 1; }
    echo "the dialog '$1' has the keyboard and the window as its parent"
    gnome_type /
}

# The shell's screenshot, $1 Screenshot (the screen) or ScreenshotWindow
# (the focused one), its frame too ($2 true), into the user's file $3.
gnome_screenshot() {
    local args=(false false "$3")
    [ "$1" = Screenshot ] || args=("$2" "${args[@]}")
    run_as gdbus call --session --dest org.gnome.Shell.Screenshot --object-path /org/gnome/Shell/Screenshot \
        --method "org.gnome.Shell.Screenshot.$1" "${args[@]}" >/dev/null
}

# Gives the file dialog of program $1 the name $2. In Qt's own dialog (the
# program's app id) its last character is typed: the list of names that
# complete it must show as a popup of the dialog's, which the program makes
# it. GTK's dialog (another app id) lists what completes a name as it sees
# fit. Which one it is, the shell's list of windows says; a list that can't
# be read fails the row.
name_by_typing_last() {
    local list app_id
    list=$(gnome_windows) || { echo "the shell's list of windows could not be read" >&2; return 1; }
    app_id=$(awk -F'\t' '$1 == "Open" { print $3; exit }' <<<"$list")
    [ -n "$app_id" ] || { echo "the shell lists no file dialog:" >&2; echo "$list" >&2; return 1; }
    if [ "$app_id" != org.example.SpeechExtractor ]; then
        desktop fill "$1" Open "$2"
        echo "the file dialog is GTK's (app id $app_id), whose completion list is its own"
        return 0
    fi
    desktop fill "$1" Open "${2%?}"
    gnome_type "${2: -1}"
    completion_shown() {
        gnome_windows | awk -F'\t' '$2 == "Open" && $6 == "menu" { found = 1 } END { exit !found }'
    }
    await_until 20 "no completion list showed on the file dialog; the shell lists:" completion_shown ||
        { gnome_windows >&2; return 1; }
    echo "the completion list shows as a popup of the file dialog"
}

# The title bar Qt draws under GNOME must show the caption whole and clear
# of its buttons, in a screenshot of the window started afresh at each of
# the desktop's fonts: Cantarell 11 and 14. Qt draws it with its Adwaita
# decoration where it has one (6.8 on): the caption in the desktop's font
# made bold, and the buttons the desktop's portal names; else with its own:
# the desktop font's family at 14 pixels. The program has a session bus of
# its own here, which starts the portal as a GNOME session's does, on
# GNOME's display: the stage's may have started it for another compositor.
gnome_caption() {
    local socket=$1 scale=$2 font size title_font app bus failed=0
    start "$work/caption-bus.log" dbus-daemon --session --nofork --nopidfile \
        --address="unix:path=$user/run/caption_bus"
    bus=$last
    await_until 10 "wayland.sh: the caption's bus did not come up" test -S "$user/run/caption_bus" || return 1
    on_caption_bus() { run_as DBUS_SESSION_BUS_ADDRESS="unix:path=$user/run/caption_bus" "$@"; }
    # The session's accessibility bus for the program and the portals, not
    # one of this bus's own: its launcher would take the session's socket,
    # $XDG_RUNTIME_DIR/at-spi/bus, and remove it when it ends, leaving the
    # rows after this one none.
    local a11y="unix:path=$user/run/at-spi/bus"
    on_caption_bus gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.UpdateActivationEnvironment \
        "{'WAYLAND_DISPLAY': '$socket', 'XDG_CURRENT_DESKTOP': 'GNOME', 'XDG_SESSION_TYPE': 'wayland',
          'AT_SPI_BUS_ADDRESS': '$a11y'}" >/dev/null
    # The portal, started and answering before the program asks it.
    on_caption_bus gdbus call --session --dest org.freedesktop.portal.Desktop \
        --object-path /org/freedesktop/portal/desktop --method org.freedesktop.portal.Settings.Read \
        org.gnome.desktop.wm.preferences button-layout >/dev/null ||
        { echo "the desktop's portal gives no button layout" >&2; return 1; }
    for font in "Cantarell 11" "Cantarell 14"; do
        size=${font##* }
        title_font="Cantarell 14px"
        dpkg -L qt6-wayland | grep -q '/wayland-decoration-client/libadwaita\.so$' && title_font="Cantarell Bold ${size}pt"
        run_as gsettings set org.gnome.desktop.interface font-name "$font"
        start "$work/app.log" WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME \
            DBUS_SESSION_BUS_ADDRESS="unix:path=$user/run/caption_bus" \
            AT_SPI_BUS_ADDRESS="$a11y" "$work/speech-extractor"
        app=$last
        await_gnome_window "$main_title" >/dev/null || { cat "$work/app.log" >&2; return 1; }
        gnome_screenshot ScreenshotWindow true "$user/caption.png"
        run_as cat "$user/caption.png" >"$work/caption.png"
        [ -z "$shots" ] || cp "$work/caption.png" "$shots/wayland-gnome-caption-$size.png"
        "$root/build/tests/check_caption" "$work/caption.png" "$scale" "$title_font" "$main_title" \
            2>"$work/check_caption.err" ||
            { cat "$work/check_caption.err" >&2; echo "at $font, the title bar cuts the caption or covers it" >&2; failed=1; }
        stop "$app"
    done
    stop "$bus"
    return "$failed"
}

gnome_row() {
    local scale=2 line app
    echo "== GNOME Shell $(gnome-shell --version | awk '{ print $NF }'), scale $scale"
    run_as gsettings set org.gnome.desktop.interface scaling-factor "$scale"
    # Its unsafe mode answers Eval, and the screenshot of anyone who asks.
    start "$work/gnome-shell.log" gnome-shell --headless --wayland --no-x11 --virtual-monitor 1600x1200 --unsafe-mode
    local shell_pid=$last
    run_as gdbus wait --session --timeout 60 org.gnome.Shell.Screenshot || {
        echo "GNOME Shell did not come up:" >&2
        tail -30 "$work/gnome-shell.log" >&2
        return 1
    }
    local socket
    socket=$(cd "$user/run" && ls -d wayland-[0-9] 2>/dev/null | head -1) ||
        { echo "GNOME Shell made no Wayland socket" >&2; return 1; }
    # A new keyboard may lose its first key: it is made now, long before
    # its one key.
    desktop shell '
        const seat = global.stage.context ? global.stage.context.get_backend().get_default_seat()
            : imports.gi.Clutter.get_default_backend().get_default_seat();
        globalThis.speechKeyboard = seat.create_virtual_device(1 /* a keyboard */);
        ""' >/dev/null

    # As a GNOME session starts a program: no platform asked for; with its
    # accessibility on, as a screen reader turns it on.
    start "$work/app.log" WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/speech-extractor"
    app=$last
    await_gnome_window "$main_title" shown >/dev/null || { cat "$work/app.log" >&2; return 1; }
    # GNOME opens on its overview, which holds the keyboard until it is
    # left.
    desktop shell 'Main.overview.hide(); ""' >/dev/null
    line=$(await_gnome_window "$main_title") || return 1
    [ "$(cut -f4 <<<"$line")" = wayland ] || { echo "the program is no Wayland client" >&2; return 1; }
    [ "$(cut -f3 <<<"$line")" = org.example.SpeechExtractor ] ||
        { echo "the window's app id is '$(cut -f3 <<<"$line")'" >&2; return 1; }
    echo "a Wayland client, app id org.example.SpeechExtractor"

    run_through_dialogs "$app" "$user/out-gnome" await_gnome_dialog name_by_typing_last
    await_gnome_window "$main_title" >/dev/null
    line=$(gnome_windows)
    [ "$(wc -l <<<"$line")" = 1 ] || { echo "windows are left open:" >&2; echo "$line" >&2; return 1; }
    # Its controls never become native windows, whose paint Qt 6.4 tells
    # the compositor of in the wrong place.
    [ "$(cut -f7 <<<"$line")" = 1 ] ||
        { echo "the main window shows $(cut -f7 <<<"$line") surfaces: its controls became windows" >&2; return 1; }
    echo "the run wrote the driver's $(ls "$user/out-gnome" | wc -l) files; the window alone is left, one surface"
    gnome_screenshot ScreenshotWindow true "$user/window.png"
    # Read as the user: the folder is the user's.
    run_as cat "$user/window.png" >"$work/window.png"
    check_artwork "$work/window.png" gnome find find "$scale"
    [ -z "$shots" ] || cp "$work/window.png" "$shots/wayland-gnome.png"
    # What a person waits for, at GNOME's own font: the run's last line in
    # view.
    desktop last-line "$app" "$last_line"
    stop "$app"
    gnome_caption "$socket" "$scale"
    stop "$shell_pid"
}

# ---------------------------------------------------------------- Plasma

# KWin's windows, one a line, as its own script lists them: caption, its
# parent's caption (or "-"), resource class (a Wayland client's app id),
# desktop file name, "focused" or "-", "dialog", "popup" or "window", and
# the window's inside (its frame's not) in logical pixels: x, y, width,
# height.
kwin_windows() {
    desktop kwin '
        return workspace.windowList().filter(w => !w.specialWindow).map(w => {
            const g = w.clientGeometry;
            return [w.caption, w.transientFor ? w.transientFor.caption : "-", w.resourceClass,
                w.desktopFileName || "-", w.active ? "focused" : "-",
                w.dialog ? "dialog" : w.popupWindow ? "popup" : "window",
                g.x, g.y, g.width, g.height].join("\t");
        }).join("\n");'
}

# As await_window, with sway's screen, which shows KWin's, kept in OUTDIR
# when it fails.
await_kwin_window() {
    await_window kwin_windows "$@" && return 0
    [ -z "$shots" ] || client grim - >"$shots/wayland-plasma-failed.png"
    return 1
}

# The dialog titled $1 has the keyboard, and the main window is its parent.
await_kwin_dialog() {
    local line parent
    line=$(await_kwin_window "$1") || return 1
    parent=$(cut -f2 <<<"$line")
    [ "$parent" = "$main_title" ] || { echo "the dialog '$1' has '$parent' as its parent" >&2; return 1; }
    echo "the dialog '$1' ($(cut -f3 <<<"$line")) has the keyboard and the window as its parent"
}

# Starts the program as a Plasma session starts it, on KWin's socket, with
# its accessibility on; $@ are more of its environment.
start_in_plasma() {
    start "$work/app.log" WAYLAND_DISPLAY=wayland-kwin XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE \
        KDE_SESSION_VERSION=6 KDE_FULL_SESSION=true QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@" "$work/speech-extractor"
    app=$last
}

# The user's kdeglobals, as Plasma's settings write it: the desktop's font
# at a size not Plasma's default (10), which a platform theme that ignores
# the file gives too; Breeze Light's title bar colours, as its colour
# settings copy a scheme's; and the title bar's font $1 where given (its
# default is Noto Sans 10).
write_kdeglobals() {
    {
        printf '[General]\nfont=Noto Sans,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\n\n'
        sed -n '/^\[WM\]$/,/^$/p' /usr/share/color-schemes/BreezeLight.colors | grep .
        [ -z "${1:-}" ] || echo "activeFont=$1,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
    } >"$work/kdeglobals"
    grep -q '^activeBackground=' "$work/kdeglobals" ||
        { echo "wayland.sh: Breeze Light's colour scheme has no title bar colours" >&2; return 1; }
    chmod 644 "$work/kdeglobals"
    run_as mkdir -p "$user/home/.config"
    run_as cp "$work/kdeglobals" "$user/home/.config/kdeglobals"
}

# Starts KWin as a Plasma session starts it, its decoration then taking the
# title bar's font from kdeglobals as KDE's platform theme gives it KWin's
# own Qt (without it, a fallback Sans 9), on sway's display, its output at
# scale $1; $kwin_pid is its process. KWin's libwayland-server traces each
# request its clients make, into $work/kwin.log: the program's surfaces.
start_kwin() {
    local output
    start "$work/kwin.log" WAYLAND_DISPLAY="$wayland" XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=6 \
        KDE_FULL_SESSION=true WAYLAND_DEBUG=server kwin_wayland --wayland-display "$wayland" \
        --socket wayland-kwin --no-lockscreen --no-global-shortcuts
    kwin_pid=$last
    run_as gdbus wait --session --timeout 60 org.kde.KWin ||
        { echo "KWin did not come up:" >&2; grep -v '^\[' "$work/kwin.log" | tail -30 >&2; return 1; }
    output=$(desktop kwin 'return workspace.screens[0].name')
    run_as WAYLAND_DISPLAY=wayland-kwin kscreen-doctor "output.$output.scale.$1" >/dev/null
    kwin_scale() { [ "$(desktop kwin 'return workspace.screens[0].devicePixelRatio')" = "$1" ]; }
    await_until 20 "KWin's output $output did not take the scale $1" kwin_scale "$1"
    echo "KWin's output $output at scale $1, $(desktop kwin 'const g = workspace.screens[0].geometry;
        return g.width + " x " + g.height') logical pixels"
}

# The window titled $1 with its frame, as KWin says: x, y, width, height
# (logical pixels) and the title bar's height, from the frame's top to the
# window's inside.
kwin_frame() {
    desktop kwin "
        const w = workspace.windowList().find(w => w.caption == '$1');
        if (!w) return '';
        const f = w.frameGeometry;
        return [f.x, f.y, f.width, f.height, w.clientGeometry.y - f.y].join(' ');"
}

# Breeze's title bar, in sway's screenshot of the main window and its
# frame, shows the caption whole and clear of its buttons in the title
# bar's font $1 ("Noto Sans 10pt").
plasma_caption() {
    local frame x y width height bar name=${1// /-}
    frame=$(kwin_frame "$main_title")
    read -r x y width height bar <<<"$frame"
    [ -n "$bar" ] || { echo "KWin lists no window '$main_title'" >&2; return 1; }
    client grim -g "$x,$y ${width}x$height" - >"$work/caption.png"
    [ -z "$shots" ] || cp "$work/caption.png" "$shots/wayland-plasma-caption-$name.png"
    "$root/build/tests/check_caption" "$work/caption.png" "$scale" "$1" "$main_title" "$bar" ||
        { echo "in $1, Breeze's title bar cuts the caption or covers it" >&2; return 1; }
}

# How many surfaces the main window shows but its own, from KWin's trace of
# its clients' requests from line $1 of $work/kwin.log on, where the
# program connects. Object ids are a connection's own and the trace names
# no client, so it must hold the program's connection alone: a connection's
# first request makes its first id, 2 (Qt's makes wl_registry 2 with
# wl_display 1's get_registry and keeps it while connected), and a second
# such line is a second client, whose ids would be taken for the
# program's. libwayland 1.23 writes ids as "wl_surface#4", 1.21 (Debian
# 12) as "wl_surface@4". The main window's surface is the one whose
# toplevel is titled as it is; a subsurface of it, or of one of those,
# counts while it, its surface and its parent are there (Qt makes them
# before it names the window, the innermost first). Prints the count, and
# puts their lines, where there are any, into $work/subsurfaces; or prints
# "clients N" (and their first lines into $work/connections) where N
# clients connected, or "untitled" where no toplevel has the window's
# title.
main_subsurfaces() {
    tail -n +"$1" "$work/kwin.log" | awk -v title="$main_title" -v out="$work/subsurfaces" \
        -v connections="$work/connections" '
        function id(s) { sub(/^[^#@]*[#@]/, "", s); sub(/[^0-9].*$/, "", s); return s }
        # A request: [time] interface#id.request(arguments); an event has
        # "->" before it.
        /^\[[ 0-9.]*\] / {
            req = $0; sub(/^\[[ 0-9.]*\] */, "", req)
            if (req !~ /^[a-z_0-9]+[#@][0-9]+\.[a-z_0-9]+\(/) next
            args = req; sub(/^[^(]*\(/, "", args); sub(/\)[^)]*$/, "", args)
            sub(/\(.*/, "", req)
            split(args, a, /, /)
            if (req ~ /^wl_display[#@]1\.(get_registry|sync)$/ && a[1] ~ /^new id [a-z_0-9]+[#@]2$/) {
                clients++; print > connections
            } else if (req ~ /^xdg_wm_base[#@][0-9]+\.get_xdg_surface$/) surface_of[id(a[1])] = id(a[2])
            else if (req ~ /^xdg_surface[#@][0-9]+\.get_toplevel$/) toplevel[id(a[1])] = surface_of[id(req)]
            else if (req ~ /^xdg_toplevel[#@][0-9]+\.set_title$/ && args == "\"" title "\"") main = toplevel[id(req)]
            else if (req ~ /^wl_subcompositor[#@][0-9]+\.get_subsurface$/) {
                s = id(a[1]); child[s] = id(a[2]); parent[s] = id(a[3]); line[s] = $0
            } else if (req ~ /^wl_subsurface[#@][0-9]+\.destroy$/) delete child[id(req)]
            else if (req ~ /^wl_surface[#@][0-9]+\.destroy$/) {
                gone = id(req)
                for (s in child) if (child[s] == gone || parent[s] == gone) delete child[s]
            }
        }
        END {
            if (clients != 1) { print "clients " clients + 0; exit }
            if (main == "") { print "untitled"; exit }
            inside[main] = 1
            do {
                grew = 0
                for (s in child) if (parent[s] in inside && !(child[s] in inside)) { inside[child[s]] = 1; grew = 1 }
            } while (grew)
            count = 0
            for (s in child) if (parent[s] in inside) { count++; print line[s] > out }
            print count
        }'
}

# The main window shows no surface but its own, as KWin's trace has it
# from line $1 on (main_subsurfaces).
main_shows_itself() {
    local count
    count=$(main_subsurfaces "$1")
    case $count in
    0) ;;
    clients\ *)
        echo "KWin's trace from the program's start shows ${count#clients } clients connecting, not the" \
            "program alone: their ids would be taken for one another's; their first requests:" >&2
        cat "$work/connections" >&2 2>/dev/null
        return 1 ;;
    untitled)
        echo "no toplevel titled '$main_title' found in KWin's trace from the program's start" >&2
        return 1 ;;
    *)
        echo "the main window shows $count surfaces but its own: its controls became windows" >&2
        sort "$work/subsurfaces" >&2
        return 1 ;;
    esac
}

# KWin 6 nested in a headless sway: without a GPU its own virtual back end
# draws with QPainter, which takes no screenshot; sway's, which grim reads,
# shows KWin's output. KWin's output has as many pixels as sway gives its
# window logical ones, and takes the scale it is set to (its --scale goes
# unused) as its surface's scale on sway: at 2 on sway's 2, each pixel of
# KWin's is one of sway's, and KWin's logical pixels are sway's.
plasma_row() {
    local scale=2 line app app_id desktop_file x y width height kwin_pid from
    echo "== KDE Plasma: KWin $(kwin_wayland --version 2>/dev/null | awk '{ print $NF }') nested in sway, scale $scale"
    write_kdeglobals
    start_sway "$scale" 4000x3000
    start_kwin "$scale"

    # KWin's trace from here on must be the program's connection's alone.
    from=$(($(wc -l <"$work/kwin.log") + 1))
    start_in_plasma
    line=$(await_kwin_window "$main_title") || { cat "$work/app.log" >&2; return 1; }
    IFS=$'\t' read -r _ _ app_id desktop_file _ _ x y width height <<<"$line"
    [ "$app_id" = org.example.SpeechExtractor ] && [ "$desktop_file" = org.example.SpeechExtractor ] ||
        { echo "the window's app id is '$app_id', its desktop file '$desktop_file'" >&2; return 1; }
    echo "app id and desktop file $app_id, $width x $height logical pixels"
    desktop font "$app" "Noto Sans" 12
    plasma_caption "Noto Sans 10pt"

    run_through_dialogs "$app" "$user/out-plasma" await_kwin_dialog
    await_kwin_window "$main_title" >/dev/null
    line=$(kwin_windows)
    # The one window left is the main one: an empty list is no window left.
    [ "$(cut -f1 <<<"$line")" = "$main_title" ] ||
        { echo "other windows than the main one are left, or none:" >&2; echo "$line" >&2; return 1; }
    # Its controls never become native windows (subsurfaces), as KWin's
    # trace of the program's requests has it.
    main_shows_itself "$from"
    echo "the run wrote the driver's $(ls "$user/out-plasma" | wc -l) files, and left the window alone, one surface"
    client grim - >"$work/shot.png"
    check_artwork "$work/shot.png" plasma "$x" "$y" "$scale"
    [ -z "$shots" ] || client grim -g "$x,$y ${width}x$height" - >"$shots/wayland-plasma.png"
    desktop last-line "$app" "$last_line"
    # A speech file the user may not read: the error box, named after the
    # program's file, belongs to the window too, and goes with its button.
    # (KDE's dialog takes no name of a file that isn't there.)
    cp "$work/monster.sou" "$work/unreadable.sou"
    chmod 000 "$work/unreadable.sou"
    desktop press "$app" "$button"
    await_kwin_dialog Open >/dev/null
    desktop fill "$app" Open "$work/unreadable.sou"
    desktop accept "$app" Open
    await_kwin_dialog "$folder_title" >/dev/null
    desktop fill "$app" "$folder_title" "$user/out-plasma"
    desktop accept "$app" "$folder_title"
    await_kwin_dialog speech-extractor
    desktop accept "$app" speech-extractor
    await_kwin_window "$main_title" >/dev/null
    [ "$(kwin_windows | wc -l)" = 1 ] || { echo "windows are left open:" >&2; kwin_windows >&2; return 1; }
    stop "$app"

    # In German: Qt's words (the file dialog's title, which the program has
    # Qt name after what it does) and KDE's: its dialog's buttons, two of
    # them named as only KDE's dialog names them (Qt's own has "Übergeordnetes
    # Verzeichnis" and no sorting).
    echo "-- in German"
    # The locale in a folder of the stage's own: the machine need not have
    # it. localedef's 1 is "made, with warnings".
    mkdir -p "$work/locale"
    localedef -i de_DE -f UTF-8 "$work/locale/de_DE.UTF-8" >/dev/null 2>&1 || [ $? -eq 1 ]
    chmod -R a+rX "$work/locale"
    start_in_plasma LC_ALL= LANG=de_DE.UTF-8 LOCPATH="$work/locale"
    await_kwin_window "$main_title" >/dev/null
    desktop press "$app" "$button"
    await_kwin_dialog Öffnen
    desktop has-buttons "$app" Öffnen Öffnen Abbrechen "Übergeordneter Ordner" Sortierung
    desktop press-in "$app" Öffnen Abbrechen
    await_kwin_window "$main_title" >/dev/null
    stop "$app" "$kwin_pid"

    # A large title bar font, as a user sets it: KWin started afresh takes
    # it; the window must grow to hold the caption whole in it.
    echo "-- the title bar's font at 14 points"
    write_kdeglobals "Noto Sans,14"
    start_kwin "$scale" >/dev/null
    start_in_plasma
    line=$(await_kwin_window "$main_title") || return 1
    plasma_caption "Noto Sans 14pt"
    # No wider than it needs: Breeze showed this caption whole at 14 points
    # from 464 pixels on (measured, the window narrowed a pixel at a time),
    # and the window may take 40 more, for Qt's and KWin's measures of the
    # caption and the room kept clear of the buttons.
    width=$(cut -f9 <<<"$line")
    echo "the window at the title bar's 14 points: $width logical pixels wide (Breeze needs 464)"
    [ "$width" -le $((464 + 40)) ] ||
        { echo "the window is $width pixels wide at 14 points, more than Breeze's 464 and 40 to spare" >&2; return 1; }
    stop "$app" "$kwin_pid"
    stop_sway
}

# ---------------------------------------------------------------- rows

# The rows run, counted: a stage that runs none checks nothing.
ran=0
if [[ $rows == *" sway "* ]]; then
    scales=(1 2)
    # A fractional scale reaches a client only through the fractional-scale
    # protocol, which Debian 12's sway (1.7) lacks.
    start_sway 1
    globals=$(client wayland-info)
    stop_sway
    grep -q "'wl_compositor'" <<<"$globals" || { echo "wayland-info lists no globals of sway's" >&2; exit 1; }
    if grep -q "'wp_fractional_scale_manager_v1'" <<<"$globals"; then
        scales+=(1.5)
    else
        echo "!! no scale 1.5: this compositor ($(sway --version)) offers no fractional scaling"
    fi
    for scale in "${scales[@]}"; do
        sway_row "$scale" "" run
    done
    sway_row 2 gtk3 open
    sway_fonts_row
    echo "The program runs natively on Wayland under sway at scales ${scales[*]}: ok"
    ran=$((ran + 1))
fi
if [[ $rows == *" gnome "* ]]; then
    gnome_row
    echo "The program runs natively on Wayland under GNOME Shell: ok"
    ran=$((ran + 1))
fi
if [[ $rows == *" plasma "* ]]; then
    plasma_row
    echo "The program runs natively on Wayland under KDE Plasma: ok"
    ran=$((ran + 1))
fi
[ "$ran" -gt 0 ] || { echo "wayland.sh: no row was run (SPEECH_WAYLAND_ROWS: '$SPEECH_WAYLAND_ROWS')" >&2; exit 1; }
