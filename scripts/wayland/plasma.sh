# Sourced by scripts/wayland.sh, inside its namespace, after session.sh and sway.sh.
# shellcheck shell=bash
# The Plasma row: KDE Plasma 6 (Debian 13's), KWin nested in a headless sway, at scale
# 2, KWin and the program started as a Plasma session starts them, with
# KDE's platform theme and dialogs: the caption whole in Breeze's title
# bar; the same run; each dialog and the error box has the keyboard,
# the main window as its parent, and is gone once closed, as KWin's own
# script lists its windows; the main window has no surface but its
# own, as KWin's trace of the program's requests says; the desktop's
# font; the window's picture and the run's last line in view; then, in
# German, Qt's and KDE's words in KDE's file dialog; then the caption
# whole at a large title bar font.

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
# program connects (tests/ui/kwin_trace.py, which says how it reads the
# trace): the count, with their lines in $work/subsurfaces; or "clients N",
# with their first lines in $work/connections, where the trace holds more
# connections than the program's; or "untitled".
main_subsurfaces() {
    tail -n +"$1" "$work/kwin.log" |
        python3 "$root/tests/ui/kwin_trace.py" "$main_title" "$work/subsurfaces" "$work/connections"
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
