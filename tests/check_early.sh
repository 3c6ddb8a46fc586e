#!/usr/bin/env bash
# Work begun early (early.sh) ends with the script that began it, however
# that ends: by itself without waiting for it, by Ctrl+C (SIGINT to its
# process group, which reaches the job too) or by a kill (SIGTERM), and a
# job that holds SIGTERM off too. early_wait gives a job's status, and its
# output where it failed; a wait for a job never begun fails.
# A job's processes are told by its PID namespace, never by name.
#   check_early.sh PATH-TO-early.sh PATH-TO-own-namespace.sh
set -u
export LC_ALL=C.UTF-8
export EARLY_SH OWN_NAMESPACE_SH
EARLY_SH=$(realpath -- "$1")
OWN_NAMESPACE_SH=$(realpath -- "$2")
work=$(mktemp -d)
namespaces=()
source "$(dirname "${BASH_SOURCE[0]}")/pid_namespaces.sh"
cleanup() {
    local ns
    for ns in "${namespaces[@]}"; do members "$ns" | xargs -r kill -KILL 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The job: a script in a namespace of its own, as the real ones are, which
# says which namespace and sleeps; "stubborn" ignores SIGTERM.
cat >"$work/job.sh" <<'SCRIPT'
#!/usr/bin/env bash
source "$OWN_NAMESPACE_SH" "$@"
[ "$2" != stubborn ] || trap '' TERM
stat -L -c %i /proc/self/ns/pid >"$1/ns"
sleep 300
SCRIPT
cat >"$work/ci.sh" <<'SCRIPT'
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
*)
    early_start job bash "$(dirname "$0")/job.sh" "$2" "$3"
    # A loaded machine (the tests run side by side) is slow to start it.
    for _ in $(seq 600); do [ -s "$2/ns" ] && break; sleep 0.1; done
    echo ready >"$2/ready"
    if [ "$1" = exit ]; then
        # Ends once told, without waiting for the job.
        for _ in $(seq 600); do [ -e "$2/go" ] && exit 0; sleep 0.1; done
    fi
    sleep 300
    ;;
esac
SCRIPT

out=$(timeout 20 bash "$work/ci.sh" wait 2>&1)
grep -q '^==== good, begun early, took' <<<"$out" || fail "early_wait said nothing of a job that passed: $out"
grep -q '^never: 1$' <<<"$out" || fail "a wait for a job never begun did not fail: $out"
grep -q '^the cause$' <<<"$out" && grep -q '^bad: 3$' <<<"$out" ||
    fail "early_wait gave no status 3 or no output of the job that failed: $out"

while read -r how job; do
    dir=$work/$how-$job
    mkdir "$dir"
    setsid env --default-signal=INT bash "$work/ci.sh" "$how" "$dir" "$job" </dev/null >"$dir/out" 2>&1 &
    pid=$!
    for _ in $(seq 600); do [ -s "$dir/ready" ] && break; sleep 0.1; done
    ns=$(cat "$dir/ns" 2>/dev/null)
    [ -n "$ns" ] && [ -n "$(members "$ns")" ] || { fail "$how, $job: the job never ran within 60 s: $(cat "$dir/out")"; continue; }
    namespaces+=("$ns")
    case $how in
    exit) touch "$dir/go" ;;
    int) kill -INT -- "-$pid" ;;
    term) kill -TERM "$pid" ;;
    esac
    # The caller waits up to 10 s for a job that holds SIGTERM off; a loaded
    # machine takes longer.
    for _ in $(seq 600); do [ -z "$(members "$ns")" ] && break; sleep 0.1; done
    left=$(members "$ns" | tr '\n' ' ')
    if [ -n "$left" ]; then
        fail "$how, $job: the job's processes $left are left after 60 s"
        # Killed now, while their namespace holds its number: once it is
        # freed, another namespace may take it.
        members "$ns" | xargs -r kill -KILL 2>/dev/null
        kill -KILL -- "-$pid" 2>/dev/null
        unset 'namespaces[-1]'
        continue
    fi
    wait "$pid" 2>/dev/null
    # Ended: the cleanup leaves its number alone, which a namespace of
    # another test's may take next.
    unset 'namespaces[-1]'
    echo "$how, $job job: the job ended with its caller"
    # The caller's own sleep, which a kill leaves behind it.
    kill -KILL -- "-$pid" 2>/dev/null
done <<'ROWS'
exit plain
int plain
term plain
term stubborn
ROWS

[ $failures -eq 0 ] || exit 1
echo "early.sh: a job's status and output, and its end with its caller: ok"
