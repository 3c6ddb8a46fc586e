# Sourced: qt_run BIN SOURCE OUTDIR drives one run of the Qt program BIN
# on the X display in $DISPLAY, as a user would with xdotool: a click on the
# button, the speech file typed into the file dialog, the folder into the
# folder dialog. It returns once the WAVE files stop coming, leaving the
# program running; $qt_app is its process, $qt_win its window, and X, Y,
# WIDTH and HEIGHT the window's geometry.

qt_run() {
    local bin=$1 source=$2 out=$3
    "$bin" >/dev/null 2>&1 &
    qt_app=$!
    qt_win=
    for _ in $(seq 100); do
        qt_win=$(xdotool search --onlyvisible --name "Brinmoor Vadaze Speech Extractor" 2>/dev/null | head -1) || true
        [ -n "$qt_win" ] && break
        sleep 0.1
    done
    [ -n "$qt_win" ] || { echo "the window did not open" >&2; return 1; }
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$qt_win")"
    xdotool mousemove $((X + 150)) $((Y + 40)) click 1
    sleep 1.5
    xdotool type --delay 20 "$source"
    xdotool key Return
    sleep 1.5
    xdotool type --delay 20 "$out"
    xdotool key Return
    # Wait until the number of files stays the same for a moment.
    local last=-1 now
    for _ in $(seq 50); do
        sleep 0.3
        now=$(find "$out" -name '*.wav' | wc -l)
        [ "$now" -gt 0 ] && [ "$now" -eq "$last" ] && break
        last=$now
    done
}
