# Sourced first by a script that starts servers or programs (an X server,
# Wine, a compositor, the program): runs the script again in a PID and
# mount namespace of its own, so that whatever it starts ends with it,
# however it ends (Ctrl+C, kill, SIGKILL), and whatever it mounts is seen
# by it alone. Without root, in a user namespace of its own as the same
# user.
#   source scripts/own-namespace.sh "$@"     from the project's folder, or
#   source PATH/TO/own-namespace.sh "$@"     from anywhere
# The script is known by its folder and name: scripts/x.sh run from the
# project's folder is $PWD/scripts/x.sh.
own_namespace_self="$(cd "$(dirname "$0")" && pwd)/${0##*/}"
if [ "${SPEECH_OWN_NAMESPACE:-}" != "$own_namespace_self" ]; then
    # In a chroot / is no mount point to make private: there the mounts are
    # as private as the namespace the chroot was entered in has them.
    propagation=private
    mountpoint -q / || propagation=unchanged
    namespace=(unshare --pid --fork --kill-child --mount-proc --propagation "$propagation")
    [ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-current-user "${namespace[@]:1}")
    # unshare waits for the namespace with SIGINT and SIGTERM blocked: this
    # shell stays, waits for it in the background (which would start it
    # with SIGINT ignored and no input, both given back) and hands a kill on.
    # unshare dies with this shell, however it dies (SIGKILL too), and the
    # namespace with unshare (--kill-child).
    SPEECH_OWN_NAMESPACE=$own_namespace_self setpriv --pdeathsig KILL env --default-signal=INT,QUIT \
        "${namespace[@]}" "$BASH" "$own_namespace_self" "$@" <&0 &
    own_namespace_pid=$!
    # A kill ends the script as Ctrl+C does: its first process and what that
    # runs get SIGTERM, which ends the command it waits for, so that it runs
    # its traps. Once: a second SIGTERM would cut its EXIT trap short. That
    # process is its namespace's init, which the system gives only the
    # signals it handles: it gets SIGTERM once unshare has made it and it
    # has set its traps (below). Where there is no /proc to see that, the
    # namespace is ended at once.
    own_namespace_stop() {
        trap : TERM
        local first mask kids
        while kill -0 "$own_namespace_pid" 2>/dev/null; do
            [ -d "/proc/$$" ] || { kill -KILL "$own_namespace_pid" 2>/dev/null || :; return 0; }
            first='' mask=''
            { read -r first _ <"/proc/$own_namespace_pid/task/$own_namespace_pid/children"; } 2>/dev/null || :
            [ -z "$first" ] || mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$first/status" 2>/dev/null) || :
            # SIGTERM is signal 15: bit 14 of the mask of signals it catches.
            if [ -n "$mask" ] && (( 0x$mask >> 14 & 1 )); then
                kill -TERM "$first" 2>/dev/null || :
                kids=()
                { read -r -a kids <"/proc/$first/task/$first/children"; } 2>/dev/null || :
                [ ${#kids[@]} -eq 0 ] || kill -TERM "${kids[@]}" 2>/dev/null || :
                return 0
            fi
            sleep 0.01
        done
    }
    trap own_namespace_stop TERM
    trap : INT
    # A trap ends the wait too: then it names no process. Its status is
    # unshare's, which is the script's.
    until
        own_namespace_status=0
        wait -n -p own_namespace_ended "$own_namespace_pid" || own_namespace_status=$?
        [ -n "${own_namespace_ended:-}" ]
    do :; done
    exit "$own_namespace_status"
fi
# The script is the namespace's first process, which the system gives only
# the signals it handles: Ctrl+C and kill end it (and run its EXIT trap).
trap 'exit 130' INT
trap 'exit 143' TERM
