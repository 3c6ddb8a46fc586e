# Sourced by .ci/run: work that waits on the network or the disk (a
# system to download and unpack, a machine to boot once), begun before
# the stages that need it, beside their builds, and waited for just before
# the first of them. It runs at a lower priority than the stages, so that
# it takes what they leave of the processors.
#   early_start NAME CMD...   runs CMD in the background, its output kept
#   early_wait NAME           waits for it; prints the lines of its output
#                             that name what it does ("== "), how long it
#                             took and how long it was waited for; where it
#                             failed, all its output, and its status. A
#                             NAME never started fails.
# CMD is a script that ends what it starts with itself (in a namespace of
# its own). Whatever is still running when the caller ends (Ctrl+C or a
# kill too) is stopped.
# Each CMD runs under hold.py, which alone reaps it and signals it: a
# shell reaps a job that ends at once, and its number may then be another
# program's. The caller tells hold.py to stop through a FIFO it keeps
# open, whose end (the caller gone) stops it too.
early_dir=$(mktemp -d)
early_hold=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/hold.py
declare -A early_pids=() early_started=() early_controls=()
early_stop() {
    local name fd
    for name in "${!early_controls[@]}"; do
        # One that holds SIGTERM off (an unshare waiting for its namespace)
        # is killed after 10 s, and its namespace with it.
        echo stop >&"${early_controls[$name]}"
    done
    for name in "${!early_pids[@]}"; do
        wait "${early_pids[$name]}" 2>/dev/null || true
    done
    for fd in "${early_controls[@]}"; do exec {fd}>&-; done
    rm -rf "$early_dir"
}
trap early_stop EXIT
early_start() {
    local name=$1 control fd
    shift
    echo "==== begun early: $*"
    early_started[$name]=$(date +%s)
    mkfifo "$early_dir/$name.control"
    exec {control}<>"$early_dir/$name.control"
    early_controls[$name]=$control
    (
        # Its FIFO and the others' are held by the caller alone.
        for fd in "${early_controls[@]}"; do exec {fd}>&-; done
        exec setpriv --pdeathsig TERM python3 "$early_hold" --grace 10 "$early_dir/$name.control" -- nice -n 10 "$@"
    ) </dev/null >"$early_dir/$name.log" 2>&1 &
    early_pids[$name]=$!
}
early_wait() {
    local name=$1 start status=0 took
    [ -n "${early_pids[$name]:-}" ] || { echo "==== $name was never begun early" >&2; return 1; }
    start=$(date +%s)
    wait "${early_pids[$name]}" || status=$?
    unset "early_pids[$name]"
    if [ $status -ne 0 ]; then
        cat "$early_dir/$name.log"
        echo "==== $name, begun early, failed (status $status)"
        return $status
    fi
    grep '^== ' "$early_dir/$name.log" || true
    # It ended with its last output.
    took=$(($(stat -c %Y "$early_dir/$name.log") - early_started[$name]))
    echo "==== $name, begun early, took $took s; waited for: $(($(date +%s) - start)) s"
}
