#!/usr/bin/env bash
# The namespace check (check_own_namespace.sh), where a row fails, kills
# only what is still the row's: a row's PID, and its namespace's number,
# handed on to a stranger once the row has ended, are the stranger's.
# Each case runs the check with a stand-in for own-namespace.sh whose
# first long row goes wrong, in a PID namespace of its own (where this
# test's processes are all there is to see, and the next number given can
# be set), beside strangers started once that row has ended.
#   check_namespace_cleanup.sh PATH-TO-check_own_namespace.sh PATH-TO-own-namespace.sh
set -u
export LC_ALL=C.UTF-8
export CHECK REAL_OWN META
CHECK=$(realpath -- "$1")
REAL_OWN=$(realpath -- "$2")
source "$(dirname "${BASH_SOURCE[0]}")/pid_namespaces.sh"
rows_begin

# The stand-in: its first long row ("sleep") goes wrong as the case says;
# the rows after it wait until told, then are the real thing.
cat >"$work/own-namespace.sh" <<'SCRIPT'
# The wrong row's namespace says its number.
if [ "$1" = sleep ] && [ -n "${SPEECH_OWN_NAMESPACE:-}" ] && [ ! -e "$META/ns" ]; then
    stat -L -c %i /proc/self/ns/pid >"$META/ns"
fi
if [ "$1" = sleep ] && [ -z "${SPEECH_OWN_NAMESPACE:-}" ]; then
    if [ ! -e "$META/wrong" ]; then
        echo $$ >"$META/wrong"
        case $CASE in
        # It ends before getting to its sleep.
        pid) exit 0 ;;
        # Its namespace is left running, in a session of its own, when the
        # script is signalled.
        namespace)
            propagation=private
            mountpoint -q / || propagation=unchanged
            SPEECH_OWN_NAMESPACE=$0 setsid unshare --pid --fork --kill-child --mount-proc --propagation "$propagation" \
                "$BASH" "$0" "$@" </dev/null >"$META/wrong.out" 2>&1 &
            read -r _ <>"$META/never"
            exit 1
            ;;
        esac
    fi
    echo waiting >"$META/waiting"
    read -r _ <"$META/go"
fi
source "$REAL_OWN" "$@"
SCRIPT
# In the PID namespace: the check, and once its first long row has gone
# wrong and the row after it waits, the check is stopped and strangers
# are given what the wrong row had: its PID (the number after the last
# one given, set) or its namespace's number (the lowest free, the next
# namespaces made get; a few are made until one has it).
cat >"$work/case.sh" <<'SCRIPT'
set -u
source "$ROWS_SH"
mkfifo "$META/go" "$META/never"
exec {go}<>"$META/go"
mkdir "$META/check"
row_start "$META/check" bash "$CHECK" "$META/own-namespace.sh"
for _ in $(seq 600); do [ -s "$META/waiting" ] && break; sleep 0.1; done
[ -s "$META/waiting" ] || { echo "the check's second long row never began: $(cat "$META/check/out")"; exit 2; }
row_tell -STOP
# Stopped: it starts nothing meanwhile.
read -r check _ <"/proc/$row_pid/task/$row_pid/children"
for _ in $(seq 600); do grep -q '^State:[[:space:]]*T' "/proc/$check/status" && break; sleep 0.1; done
strangers=()
case $CASE in
pid)
    pid=$(<"$META/wrong")
    [ ! -e "/proc/$pid" ] || { echo "the wrong row $pid still runs"; exit 2; }
    echo $((pid - 1)) >/proc/sys/kernel/ns_last_pid
    sleep infinity &
    strangers+=($!)
    [ "$!" = "$pid" ] || { echo "the stranger is $!, not $pid"; exit 2; }
    given="a stranger its PID $pid"
    ;;
namespace)
    ns=$(cat "$META/ns" 2>/dev/null)
    [ -n "$ns" ] || { echo "the wrong row's namespace never began: $(cat "$META/wrong.out")"; exit 2; }
    # Whatever of it the check left; every process here is this test's.
    members "$ns" | xargs -r kill -KILL
    for _ in $(seq 600); do [ -z "$(members "$ns")" ] && break; sleep 0.1; done
    # Where another program's namespace took it first, the cleanup is
    # seen only to leave the strangers alone.
    given="no stranger the number $ns (another namespace took it first)"
    for _ in $(seq 50); do
        unshare --pid --fork sleep infinity &
        strangers+=($!)
        got=''
        for _ in $(seq 600); do
            kid=''
            { read -r kid _ <"/proc/$!/task/$!/children"; } 2>/dev/null
            [ -n "$kid" ] && got=$(namespace_of "$kid") && [ -n "$got" ] && break
            sleep 0.01
        done
        [ "$got" != "$ns" ] || { given="a stranger its namespace's number $ns"; break; }
    done
    ;;
esac
row_tell -CONT
for _ in $(seq 10); do echo go >&"$go"; done
row_ended 120 || { echo "the check did not end within 120 s"; exit 2; }
grep -q '^FAIL' "$META/check/out" || { echo "the wrong row did not fail the check: $(cat "$META/check/out")"; exit 2; }
for s in "${strangers[@]}"; do
    if [ ! -e "/proc/$s" ] || grep -q '^State:[[:space:]]*Z' "/proc/$s/status"; then
        echo "given $given: the check's cleanup killed a stranger"
        exit 1
    fi
done
echo "given $given: the strangers live on"
SCRIPT

for case in pid namespace; do
    dir=$work/$case
    mkdir "$dir"
    cp "$work/own-namespace.sh" "$dir/"
    row_run "$case" 300 "$dir" env CASE="$case" META="$dir" \
        ROWS_SH="$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/pid_namespaces.sh" \
        "${own_pid_namespace[@]}" bash "$work/case.sh"
done
rows_end
echo "the namespace check kills only its own: ok"
