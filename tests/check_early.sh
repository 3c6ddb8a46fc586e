#!/usr/bin/env bash
# Work begun early (early.sh) ends with the script that began it, however
# that ends: by itself without waiting for it, by Ctrl+C (SIGINT to its
# process group, which reaches the job too) or by a kill (SIGTERM), and a
# job that holds SIGTERM off too. early_wait gives a job's status, and its
# output where it failed; a wait for a job never begun fails. A job that
# ended long before the script gets no signal: its number, handed on to
# another program meanwhile, is that program's.
# A job's processes are told by its PID namespace, never by name.
#   check_early.sh PATH-TO-early.sh PATH-TO-own-namespace.sh
set -u
export LC_ALL=C.UTF-8
export EARLY_SH OWN_NAMESPACE_SH CI_SH
EARLY_SH=$(realpath -- "$1")
OWN_NAMESPACE_SH=$(realpath -- "$2")
source "$(dirname "${BASH_SOURCE[0]}")/pid_namespaces.sh"
rows_begin
CI_SH=$work/ci.sh

# The job: a script in a namespace of its own, as the real ones are, which
# says which namespace and sleeps until it is signalled; "stubborn"
# ignores SIGTERM.
cat >"$work/job.sh" <<'SCRIPT'
#!/usr/bin/env bash
source "$OWN_NAMESPACE_SH" "$@"
[ "$2" != stubborn ] || trap '' TERM
stat -L -c %i /proc/self/ns/pid >"$1/ns"
sleep infinity
SCRIPT
# The caller, which waits in the shell itself (read from a FIFO no one
# writes to), so that a kill leaves nothing of its own behind.
cat >"$CI_SH" <<'SCRIPT'
#!/usr/bin/env bash
set -euo pipefail
source "$EARLY_SH"
case $1 in
wait)
    early_start good true
    early_start bad sh -c 'echo the cause; exit 3'
    early_wait good
    status=0
    early_wait bad || status=$?
    echo "bad: $status"
    status=0
    early_wait never || status=$?
    echo "never: $status"
    ;;
reuse)
    # A job that ends at once; a stage fails once told.
    early_start quick true
    echo "${early_pids[quick]}" >"$2/pid"
    read -r _ <"$2/go"
    exit 1
    ;;
*)
    mkfifo "$2/go" "$2/block"
    early_start job bash "$(dirname "$0")/job.sh" "$2" "$3"
    # A loaded machine (the tests run side by side) is slow to start it.
    for _ in $(seq 600); do [ -s "$2/ns" ] && break; sleep 0.1; done
    echo ready >"$2/ready"
    # Ends once told, without waiting for the job.
    [ "$1" != exit ] || { read -r _ <"$2/go"; exit 0; }
    read -r _ <>"$2/block"
    ;;
esac
SCRIPT
# In a PID namespace of its own, where nothing else starts processes: the
# caller's job ends and the caller's shell reaps it; its number goes to a
# stranger (the system hands out the number after the last one given);
# then a stage fails.
cat >"$work/reuse.sh" <<'SCRIPT'
#!/usr/bin/env bash
set -u
dir=$1
mkfifo "$dir/go"
bash "$CI_SH" reuse "$dir" >"$dir/ci.out" 2>&1 &
ci=$!
for _ in $(seq 600); do [ -s "$dir/pid" ] && break; sleep 0.1; done
pid=$(<"$dir/pid")
for _ in $(seq 600); do [ -e "/proc/$pid" ] || break; sleep 0.1; done
[ ! -e "/proc/$pid" ] || { echo "the job $pid never ended"; exit 2; }
echo $((pid - 1)) >/proc/sys/kernel/ns_last_pid
sleep infinity &
stranger=$!
[ "$stranger" = "$pid" ] || { echo "the stranger is $stranger, not $pid"; exit 2; }
echo fail >"$dir/go"
wait "$ci"
if [ -e "/proc/$stranger" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$stranger/status"; then
    echo "the stranger given the job's number $pid lives on"
    exit 0
fi
status=0
wait "$stranger" || status=$?
echo "the stranger given the job's number $pid was ended (status $status)"
exit 1
SCRIPT

out=$(timeout 20 bash "$CI_SH" wait 2>&1)
grep -q '^==== good, begun early, took' <<<"$out" || fail "early_wait said nothing of a job that passed: $out"
grep -q '^never: 1$' <<<"$out" || fail "a wait for a job never begun did not fail: $out"
grep -q '^the cause$' <<<"$out" && grep -q '^bad: 3$' <<<"$out" ||
    fail "early_wait gave no status 3 or no output of the job that failed: $out"

dir=$work/reuse
mkdir "$dir"
row_run "a job that had ended, its number handed on" 120 "$dir" "${own_pid_namespace[@]}" bash "$work/reuse.sh" "$dir"

while read -r how job; do
    dir=$work/$how-$job
    mkdir "$dir"
    row_start "$dir" env --default-signal=INT bash "$CI_SH" "$how" "$dir" "$job"
    for _ in $(seq 600); do [ -s "$dir/ready" ] && break; sleep 0.1; done
    if ! [ -s "$dir/ready" ] || ! row_hold "$(cat "$dir/ns" 2>/dev/null)" "$work"; then
        fail "$how, $job: the job never ran within 60 s: $(cat "$dir/out")"
        row_end
        continue
    fi
    case $how in
    exit) echo go 1<>"$dir/go" ;;
    int) row_tell -INT ;;
    term) row_tell TERM ;;
    esac
    # The caller waits up to 10 s for a job that holds SIGTERM off; a loaded
    # machine takes longer.
    for _ in $(seq 600); do [ -z "$(row_members)" ] && break; sleep 0.1; done
    left=$(row_members | tr '\n' ' ')
    if [ -n "$left" ]; then
        fail "$how, $job: the job's processes $left are left after 60 s"
    elif ! row_ended 60 || [ "$row_status" -eq 125 ]; then
        fail "$how, $job: the caller, or what it started, did not end within 60 s: $(cat "$dir/out")"
    else
        echo "$how, $job job: the job ended with its caller"
    fi
    row_end
done <<'ROWS'
exit plain
int plain
term plain
term stubborn
ROWS

rows_end
echo "early.sh: a job's status and output, and its end with its caller: ok"
