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
early_dir=$(mktemp -d)
declare -A early_pids=() early_started=()
early_stop() {
    local pid
    for pid in "${early_pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    # One that holds SIGTERM off (an unshare waiting for its namespace) is
    # killed after 10 s, and its namespace with it.
    for pid in "${early_pids[@]}"; do
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$early_dir"
}
trap early_stop EXIT
early_start() {
    local name=$1
    shift
    echo "==== begun early: $*"
    early_started[$name]=$(date +%s)
    nice -n 10 "$@" </dev/null >"$early_dir/$name.log" 2>&1 &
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
