# Sourced: qt_run BIN SOURCE OUTDIR drives one run of the Qt program BIN
# on the X display in $DISPLAY, as a user would with xdotool: a click on the
# button, the speech file typed into the file dialog, the folder into the
# folder dialog. It types into each dialog only once the dialog is there and
# has the keyboard, and returns once the WAVE files stop coming, leaving the
# program running; $qt_app is its process, $qt_win its window, and X, Y,
# WIDTH and HEIGHT the window's geometry. qt_await_files OUTDIR is that
# last wait alone, for a run driven some other way.

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

# Waits up to 10 s until window $1 has the keyboard focus.
qt_await_focus() {
    for _ in $(seq 100); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    echo "window $1 never got the keyboard" >&2
    return 1
}

# Types TEXT into the dialog named NAME (or the one whose id is given) once
# it has the keyboard, then Enter.
qt_answer() {
    local dialog=${3:-}
    [ -n "$dialog" ] || dialog=$(x_await "$1") || return 1
    qt_await_focus "$dialog" || return 1
    xdotool type --delay 20 "$2"
    xdotool key Return
}

qt_run() {
    local bin=$1 source=$2 out=$3
    "$bin" >/dev/null 2>&1 &
    qt_app=$!
    qt_win=$(x_await "$x_main_window") || return 1
    eval "$(xdotool getwindowgeometry --shell "$qt_win")"
    # A click that comes before the window takes input is lost: click again.
    local open=
    for _ in 1 2 3; do
        xdotool mousemove $((X + 150)) $((Y + 40)) click 1
        open=$(x_await '^Open$' 5 2>/dev/null) && break
    done
    [ -n "$open" ] || { echo "no file dialog came after three clicks" >&2; return 1; }
    qt_answer '^Open$' "$source" "$open" || return 1
    qt_answer '^Choose a folder to save the speech files into$' "$out" || return 1
    qt_await_files "$out"
}

# Waits until the number of WAVE files in folder $1 stays the same for a
# moment, up to 15 s.
qt_await_files() {
    local last=-1 now
    for _ in $(seq 50); do
        sleep 0.3
        now=$(find "$1" -name '*.wav' | wc -l)
        [ "$now" -gt 0 ] && [ "$now" -eq "$last" ] && break
        last=$now
    done
}
