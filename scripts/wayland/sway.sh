# Sourced by scripts/wayland.sh, inside its namespace, after session.sh.
# shellcheck shell=bash
# The sway row: sway, at scales 1 and 2, and 1.5 where the compositor offers it: the
# window's app id and size; one whole run through both dialogs, each of
# which must take the keyboard and belong to the window, writing the
# driver's WAVE files; then the button's picture in a screenshot, and
# the run's last line in view. Once more with the GTK platform theme:
# its file dialog must belong to the window too. Then the desktop tests,
# as a Wayland client, at the desktops' three fonts.
# The Plasma row uses its start_sway, stop_sway and client too.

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
