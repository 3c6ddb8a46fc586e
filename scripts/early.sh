# Sourced by .ci/run: work that waits on the network or the disk (a
# system to download and unpack, a machine to boot once), begun before
# the stages that need it, beside their builds, and waited for just before
# the first of them. It runs at a lower priority than the stages, so that
# it takes what they leave of the processors and the disk.
#   early_start NAME CMD...   runs CMD in the background, its output kept
#   early_wait NAME           waits for it, says how long it took and how
#                             long it was waited for; its output, where it
#                             failed, and its status
# Whatever is still running when the caller ends (Ctrl+C or a kill too) is
# stopped, with its namespace.
early_dir=$(mktemp -d)
declare -A early_pids=() early_started=()
early_stop() {
    local name pid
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
    early_started[$name]=$SECONDS
    nice -n 10 ionice -c 2 -n 7 "$@" </dev/null >"$early_dir/$name.log" 2>&1 &
    early_pids[$name]=$!
}
early_wait() {
    local name=$1 start=$SECONDS status=0
    [ -n "${early_pids[$name]:-}" ] || return 0
    wait "${early_pids[$name]}" || status=$?
    unset "early_pids[$name]"
    if [ $status -ne 0 ]; then
        cat "$early_dir/$name.log"
        echo "==== $name, begun early, failed (status $status)"
        return $status
    fi
    echo "==== $name, begun early, ready after $((SECONDS - early_started[$name])) s, of which waited for: $((SECONDS - start)) s"
}
