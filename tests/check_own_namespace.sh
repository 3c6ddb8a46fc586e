#!/usr/bin/env bash
# A script that sources own-namespace.sh and runs a long command in the
# foreground ends with everything it started, however it is ended: Ctrl+C
# (SIGINT to its process group), kill (SIGTERM) and SIGKILL, the first two
# through its EXIT trap; its exit status and its input pass through.
# Processes are told by their PID namespace, never by name.
#   check_own_namespace.sh PATH-TO-own-namespace.sh
set -u
export LC_ALL=C.UTF-8
own=$(realpath -- "$1")
work=$(mktemp -d)
started=() namespaces=()
# Whatever a failed check left: the scripts, and every process of their
# namespaces.
cleanup() {
    local ns
    for ns in "${namespaces[@]}"; do
        members "$ns" | xargs -r kill -KILL 2>/dev/null
    done
    [ ${#started[@]} -eq 0 ] || kill -KILL "${started[@]}" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cat >"$work/ns.sh" <<'SCRIPT'
#!/usr/bin/env bash
set -euo pipefail
source "$OWN_NAMESPACE_SH" "$@"
case $1 in
    status) exit "$2" ;;
    stdin) read -r line; echo "read: $line" ;;
    sleep)
        trap 'echo ran >"$2/exit-trap"' EXIT
        # Written by the shell itself: the only process it starts after
        # this is the sleep.
        echo ready >"$2/ready"
        sleep 300
        ;;
esac
SCRIPT
export OWN_NAMESPACE_SH=$own

source "$(dirname "${BASH_SOURCE[0]}")/pid_namespaces.sh"
descendants() {
    local kid kids=()
    { read -r -a kids <"/proc/$1/task/$1/children"; } 2>/dev/null
    for kid in "${kids[@]}"; do
        echo "$kid"
        descendants "$kid"
    done
}
own_ns=$(namespace_of $$)

# Status and input, each within a deadline.
status=0
timeout 10 bash "$work/ns.sh" status 7 </dev/null || status=$?
[ $status -eq 7 ] || fail "a script's exit 7 came out as status $status"
out=$(printf 'a line\n' | timeout 10 bash "$work/ns.sh" stdin 2>&1)
[ "$out" = "read: a line" ] || fail "the script's input did not reach it: it said '$out'"

# Each signal, as the user or the system sends it: to whom, whether the
# script's EXIT trap runs.
while read -r signal to exit_trap; do
    dir=$work/$signal
    mkdir "$dir"
    # Its own session and process group, SIGINT as a terminal leaves it.
    setsid env --default-signal=INT bash "$work/ns.sh" sleep "$dir" </dev/null >"$dir/out" 2>&1 &
    pid=$!
    started+=("$pid")
    deadline=$((SECONDS + 10))
    # Ready: the script has written its file and its sleep runs, the
    # namespace's second process.
    ns=''
    until [ -s "$dir/ready" ] && [ -n "$ns" ] && [ "$(members "$ns" | wc -l)" -ge 2 ] ||
        [ $SECONDS -ge $deadline ]; do
        sleep 0.1
        for kid in $(descendants "$pid"); do
            kid_ns=$(namespace_of "$kid")
            [ -z "$kid_ns" ] || [ "$kid_ns" = "$own_ns" ] || { ns=$kid_ns; break; }
        done
    done
    if [ -z "$ns" ] || [ "$(members "$ns" | wc -l)" -lt 2 ]; then
        fail "SIG$signal: the script never got to its sleep: $(cat "$dir/out")"
        continue
    fi
    namespaces+=("$ns")
    before=("$pid" $(descendants "$pid"))
    target=$pid
    [ "$to" = group ] && target=-$pid
    kill -"$signal" -- "$target"
    # Ended: no process of its namespace left, nor any it had started.
    deadline=$((SECONDS + 10))
    left() {
        local p
        members "$ns"
        for p in "${before[@]}"; do [ -z "$(namespace_of "$p")" ] || echo "$p"; done
    }
    until [ -z "$(left)" ] || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
    remaining=$(left | sort -un | tr '\n' ' ')
    if [ -n "$remaining" ]; then
        fail "SIG$signal to its $to left, after 10 s, processes $remaining(of $(echo "${before[@]}"))"
        continue
    fi
    # Ended: the cleanup leaves its number alone, which a namespace of
    # another test's may take next.
    unset 'namespaces[-1]'
    status=0
    wait "$pid" || status=$?
    unset 'started[-1]'
    if [ "$exit_trap" = yes ] && [ ! -s "$dir/exit-trap" ]; then
        fail "SIG$signal to its $to ended it (status $status) without its EXIT trap"
        continue
    fi
    echo "SIG$signal to its $to: ended with its namespace (status $status)"
done <<'ROWS'
INT group yes
TERM pid yes
KILL pid no
ROWS

[ $failures -eq 0 ] || exit 1
echo "own-namespace.sh: status, input, SIGINT, SIGTERM and SIGKILL: ok"
