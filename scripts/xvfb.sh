# Sourced: X helpers for the scripts that drive windows.
#   start_xvfb WxHxD    starts an X server without a screen on a display that
#                       no one uses (the server picks the number itself),
#                       waits until it takes clients and exports DISPLAY;
#                       $xvfb is its process. When it does not come up, it
#                       says so with the server's own words and fails.
#   x_await NAME [S]    waits up to S seconds (default 30) for a visible
#                       window whose name matches NAME; prints its id.
#   x_main_window       the pattern for the program's window: its caption.
#   session_work        $work, a folder of the script's own, removed when
#                       the script ends (its EXIT trap), with what the
#                       session's services mounted in it (the document
#                       portal's FUSE folder), which its namespace alone
#                       sees, taken off first.

x_main_window='^Brinmoor Vadaze Speech Extractor$'

session_work() {
    work=$(mktemp -d)
    trap session_work_cleanup EXIT
}
session_work_cleanup() {
    awk -v work="$work/" 'index($5 "/", work) == 1 { print $5 }' /proc/self/mountinfo | sort -r |
        while read -r m; do umount -l "$m" 2>/dev/null || true; done
    rm -rf "$work"
}

start_xvfb() {
    local number log
    number=$(mktemp)
    log=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$number" >"$log" 2>&1 &
    xvfb=$!
    # The number is written once the server is ready for clients.
    for _ in $(seq 100); do
        [ -s "$number" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    local n
    n=$(tr -dc 0-9 <"$number")
    rm -f "$number"
    if [ -z "$n" ]; then
        echo "Xvfb did not come up:" >&2
        cat "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
    export DISPLAY=":$n"
}

x_await() {
    local id
    for _ in $(seq $((${2:-30} * 10))); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    echo "no window '$1' appeared" >&2
    return 1
}
