#!/usr/bin/env bash
# The Qt program as a native Wayland client, without XWayland, under a
# headless sway: for each scale (1 and 2, and 1.5 where the compositor and
# Qt scale by fractions) it checks what the compositor says of the window
# (its app id, the desktop entry's id, and its size, 320 x 223 logical
# pixels), takes a screenshot, checks that the button's picture on it is
# the artwork drawn in the screen's own pixels, and drives one whole run by
# keys typed through the compositor's virtual keyboard, as a user types:
# each dialog must belong to the window and carry its title, and the WAVE
# files must be the driver's. Once more with the GTK platform theme, which
# Debian's Qt recommends, its file dialog must belong to the window too.
#   scripts/wayland.sh [OUTDIR]   and the window after each run, in the
#                                 screen's pixels, into OUTDIR/wayland-scale-S.png
# It uses the build of scripts/test.sh (build/). sway refuses to run as
# root: as root, the compositor and the program run as the user nobody.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export LC_ALL=C.UTF-8
source scripts/qt-run.sh

scripts/deps.sh sway wtype grim jq qt6-wayland qt6-gtk-platformtheme util-linux
for tool in build/ui/qt/speech-extractor build/tests/extract_driver build/tests/make_sample_sou \
    build/tests/check_artwork; do
    [ -x "$tool" ] || { echo "wayland.sh: $tool is missing: run scripts/test.sh first" >&2; exit 1; }
done
# A native client or none: no X server is reached, XWayland or other.
unset DISPLAY
if command -v Xwayland >/dev/null; then
    echo "!! Xwayland is installed; sway is told not to start it"
fi

work=$(mktemp -d)
shots=${1:-}
[ -n "$shots" ] && mkdir -p "$shots"
sway_pid= app_pid=
cleanup() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    [ -z "$sway_pid" ] || kill "$sway_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Whoever runs the compositor and the program, and what they may reach: a
# folder of their own, which the clone may not be (under /root, say).
as=()
if [ "$(id -u)" -eq 0 ]; then
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chown nobody:nogroup "$work"
fi
chmod 755 "$work"
run_as() { "${as[@]}" env -i HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 "$@"; }
run_as mkdir -m 700 "$work/home" "$work/run"
cp build/ui/qt/speech-extractor "$work/speech-extractor"
build/tests/make_sample_sou "$work/monster.sou"
chmod 644 "$work/monster.sou"
mkdir "$work/expected"
build/tests/extract_driver "$work/monster.sou" "$work/expected" >/dev/null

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
    run_as WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    sway_pid=$!
    wayland= swaysock=
    for _ in $(seq 100); do
        swaysock=$(find "$work/run" -maxdepth 1 -name 'sway-ipc.*' -print -quit 2>/dev/null) || true
        [ -S "$work/run/wayland-1" ] && [ -n "$swaysock" ] && wayland=wayland-1 && break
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
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
    sway_pid=
    rm -rf "${work:?}/run/"*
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

main_title='Brinmoor Vadaze Speech Extractor'
folder_title='Choose a folder to save the speech files into'

# One row: scale $1, platform theme $2 (empty: none); with "run" as $3 a
# whole run is driven, else the file dialog is only opened and cancelled.
row() {
    local scale=$1 theme=$2 what=$3 line x y width height
    echo "== scale $scale, platform theme ${theme:-none}"
    start_sway "$scale"
    client QT_QPA_PLATFORM=wayland QT_QPA_PLATFORMTHEME="$theme" "$work/speech-extractor" >"$work/app.log" 2>&1 &
    app_pid=$!
    line=$(await_focused "$main_title") || { cat "$work/app.log" >&2; return 1; }
    IFS=$'\t' read -r _ _ app_id _ x y width height <<<"$line"
    [ "$app_id" = org.example.SpeechExtractor ] || { echo "the window's app id is '$app_id'" >&2; return 1; }
    [ "$width x $height" = "320 x 223" ] || { echo "the window is $width x $height, not 320 x 223" >&2; return 1; }
    echo "app id $app_id, $width x $height logical pixels, $(awk -v s="$scale" -v w="$width" -v h="$height" \
        'BEGIN { print w * s " x " h * s }') on screen"
    # The first frame may still be on its way.
    sleep 0.5
    local shot="$work/shot.png"
    client grim "$shot"
    build/tests/check_artwork "$shot" "$x" "$y" "$scale" 2>/dev/null || {
        [ -z "$shots" ] || cp "$shot" "$shots/wayland-scale-$scale-failed.png"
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
        local out="$work/out-$scale"
        run_as mkdir "$out"
        keys "$work/monster.sou" -k Return
        line=$(await_focused "$folder_title") || return 1
        belongs "$line" "$folder_title"
        keys "$out" -k Return
        qt_await_files "$out"
        diff <(cd "$work/expected" && ls) <(cd "$out" && ls) ||
            { echo "the run by keys wrote other files than the driver" >&2; return 1; }
        for f in "$work"/expected/*.wav; do cmp "$f" "$out/$(basename "$f")"; done
        echo "both dialogs belong to the window; the run by keys wrote the driver's $(ls "$out" | wc -l) files: ok"
        # The window after its run, as the user sees it.
        sleep 0.5
        [ -z "$shots" ] || client grim -g "$x,$y ${width}x$height" - >"$shots/wayland-scale-$scale.png"
    fi
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    stop_sway
}

# A fractional scale reaches a client only through the compositor's
# fractional-scale protocol, which Debian 12's sway (1.7) lacks.
scales=(1 2)
start_sway 1
globals=$(client WAYLAND_DEBUG=1 wtype -k Shift_L 2>&1) || true
if grep -q '"wp_fractional_scale_manager_v1"' <<<"$globals"; then
    scales+=(1.5)
else
    echo "!! no scale 1.5: this compositor ($(client sway --version)) offers no fractional scaling"
fi
stop_sway

for scale in "${scales[@]}"; do
    row "$scale" "" run
done
row 2 gtk3 open
echo "The program runs natively on Wayland at scales ${scales[*]}: ok"
