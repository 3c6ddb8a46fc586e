# Sourced by scripts/wayland.sh, inside its namespace, after session.sh.
# shellcheck shell=bash
# The GNOME row: GNOME Shell at scale 2, the program started as a GNOME session starts
# it: the same run, the file name's completion list shown on the way by
# one key typed; every window but the main one has the window it belongs
# to as its parent, and is gone once closed; the main window has no
# surface but its own; its picture, and the run's last line in view.
# Then the caption whole in the title bar Qt draws there, at GNOME's
# font and a large one.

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
