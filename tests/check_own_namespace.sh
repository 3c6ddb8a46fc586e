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
source "$(dirname "${BASH_SOURCE[0]}")/pid_namespaces.sh"
rows_begin

cat >"$work/ns.sh" <<'SCRIPT'
#!/usr/bin/env bash
set -euo pipefail
source "$OWN_NAMESPACE_SH" "$@"
case $1 in
    status) exit "$2" ;;
    stdin) read -r line; echo "read: $line" ;;
    sleep)
        trap 'echo ran >"$2/exit-trap"' EXIT
        stat -L -c %i /proc/self/ns/pid >"$2/ns"
        # Written by the shell itself: the only process it starts after
        # this is the sleep, which ends only when the script is signalled.
        echo ready >"$2/ready"
        sleep infinity
        ;;
esac
SCRIPT
export OWN_NAMESPACE_SH=$own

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
    row_start "$dir" env --default-signal=INT bash "$work/ns.sh" sleep "$dir"
    # Ready: the script has written its files and its sleep runs, the
    # namespace's second process.
    deadline=$((SECONDS + 10))
    until [ -s "$dir/ready" ] && [ "$(members "$(<"$dir/ns")" | wc -l)" -ge 2 ] ||
        [ $SECONDS -ge $deadline ]; do
        sleep 0.1
    done
    if ! [ -s "$dir/ready" ] || ! row_hold "$(<"$dir/ns")" "$work" || [ "$(row_members | wc -l)" -lt 2 ]; then
        fail "SIG$signal: the script never got to its sleep: $(cat "$dir/out")"
        row_end
        continue
    fi
    if [ "$to" = group ]; then row_tell "-$signal"; else row_tell "$signal"; fi
    # Ended: no process of its namespace left, nor any it had started
    # (hold.py ends once they all have, and names what is left 10 s on).
    deadline=$((SECONDS + 10))
    until [ -z "$(row_members)" ] || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
    remaining=$(row_members | sort -un | tr '\n' ' ')
    if [ -n "$remaining" ]; then
        fail "SIG$signal to its $to left, after 10 s, processes $remaining"
        row_end
        continue
    fi
    if ! row_ended 20 || [ "$row_status" -eq 125 ]; then
        fail "SIG$signal to its $to left processes outside its namespace: $(cat "$dir/out")"
        row_end
        continue
    fi
    row_end
    if [ "$exit_trap" = yes ] && [ ! -s "$dir/exit-trap" ]; then
        fail "SIG$signal to its $to ended it (status $row_status) without its EXIT trap"
        continue
    fi
    echo "SIG$signal to its $to: ended with its namespace (status $row_status)"
done <<'ROWS'
INT group yes
TERM pid yes
KILL pid no
ROWS

rows_end
echo "own-namespace.sh: status, input, SIGINT, SIGTERM and SIGKILL: ok"
