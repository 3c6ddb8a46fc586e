# Sourced by the scripts' namespace checks: one way to run a row's job and
# to end what it leaves, killing only what is surely the row's.
# The job runs under scripts/hold.py, which alone reaps it (and whatever it
# leaves behind) and signals it: a number the check's shell kept would be
# free once the shell had reaped it, and another program's next. Its PID
# namespace's processes are told by the namespace's number, which is the
# namespace's only while it lives or something holds it: the check holds
# it (an open file of it) from when the job has said it until the row is
# forgotten, and kills its processes through pidfds (hold.py
# kill-namespace).
#   row_start DIR CMD...  runs CMD in a session of its own, its output in
#                         DIR/out
#   row_tell WHAT         a signal for the job ("TERM"; "-INT" for its
#                         group), or "stop" (SIGTERM, and SIGKILL 10 s on)
#   row_hold NS MARK      holds namespace NS, which the job said is its
#                         and which lives until the job is signalled;
#                         fails where none of its processes has MARK (the
#                         check's own folder) in its command line
#   row_members           the processes of the namespace held
#   row_ended SECONDS     waits that long at most for the job and all it
#                         left to end; its status in row_status
#   row_end               kills what is left of the row (the namespace's
#                         processes, the job and what it left) and forgets it
#   row_run WHAT SECONDS DIR CMD...
#                         row_start, then row_ended, then row_end: WHAT
#                         and the job's output said as passed, or as failed
#                         where the job failed or outlasted SECONDS
#   rows_begin            a folder of the check's own in $work, removed with
#                         what is left of its row however the check ends;
#                         fail WHY says a failure and counts it in $failures,
#                         rows_end ends the check with their verdict
#   "${own_pid_namespace[@]}" CMD...
#                         runs CMD as the first process of a PID namespace
#                         of its own, with its own /proc, as its root (who
#                         may set the next number given, ns_last_pid)
rows_hold=$(cd "$(dirname "${BASH_SOURCE[0]}")/../scripts" && pwd)/hold.py
own_pid_namespace=(unshare --pid --fork --kill-child --mount-proc)
[ "$(id -u)" -eq 0 ] || own_pid_namespace+=(--user --map-root-user)
# In a chroot / is no mount point to make private: there the mounts are as
# private as the namespace the chroot was entered in has them.
mountpoint -q / || own_pid_namespace+=(--propagation unchanged)
row_dir='' row_pid='' row_control='' row_ns='' row_ns_fd='' row_status='' row_waited=''
# A process's PID namespace, or nothing once it has ended (a zombie has none).
namespace_of() { stat -L -c %i "/proc/$1/ns/pid" 2>/dev/null; }
# The processes of a PID namespace.
members() {
    stat -L -c '%i %n' /proc/[0-9]*/ns/pid 2>/dev/null |
        while read -r inode path; do
            [ "$inode" != "$1" ] || { path=${path#/proc/}; echo "${path%%/*}"; }
        done
}
row_start() {
    row_dir=$1 row_status='' row_waited=''
    shift
    mkfifo "$row_dir/control"
    exec {row_control}<>"$row_dir/control"
    python3 "$rows_hold" --session --status "$row_dir/status" "$row_dir/control" -- "$@" \
        </dev/null >"$row_dir/out" 2>&1 {row_control}<&- &
    row_pid=$!
}
row_tell() { echo "$1" >&"$row_control"; }
row_hold() {
    local m fd
    for m in $(members "$1"); do
        exec {fd}<"/proc/$m/ns/pid" || continue
        # Its namespace then, or it had ended and the number went to
        # another: one of the job's own processes is in it.
        if [ "$(stat -L -c %i "/proc/self/fd/$fd")" = "$1" ] &&
            tr '\0' ' ' <"/proc/$m/cmdline" | grep -qF -- "$2" && [ "$(namespace_of "$m")" = "$1" ]; then
            row_ns=$1 row_ns_fd=$fd
            return 0
        fi
        exec {fd}<&-
    done 2>/dev/null
    return 1
}
row_members() { [ -z "$row_ns" ] || members "$row_ns"; }
row_ended() {
    local deadline=$((SECONDS + $1))
    until [ -s "$row_dir/status" ] || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
    [ -s "$row_dir/status" ] || return 1
    wait "$row_pid"
    row_waited=yes
    row_status=$(<"$row_dir/status")
}
row_end() {
    [ -n "$row_dir" ] || return 0
    [ -z "$row_ns" ] || python3 "$rows_hold" kill-namespace "$row_ns" KILL
    row_tell stop
    [ -n "$row_waited" ] || wait "$row_pid"
    [ -z "$row_ns_fd" ] || exec {row_ns_fd}<&-
    exec {row_control}>&-
    row_dir='' row_pid='' row_control='' row_ns='' row_ns_fd=''
    return 0
}

row_run() {
    local what=$1 seconds=$2 dir=$3
    shift 3
    row_start "$dir" "$@"
    if ! row_ended "$seconds"; then
        fail "$what: it did not end within $seconds s: $(cat "$dir/out")"
    elif [ "$row_status" -ne 0 ]; then
        fail "$what: $(cat "$dir/out")"
    else
        echo "$what: $(cat "$dir/out")"
    fi
    row_end
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rows_begin() {
    work=$(mktemp -d)
    # Whatever a failed check left: the row it was on.
    trap 'row_end; rm -rf "$work"' EXIT
}
rows_end() { [ "$failures" -eq 0 ] || exit 1; }
