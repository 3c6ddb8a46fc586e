# Sourced first by a script that starts servers or programs (an X server,
# Wine, a compositor, the program): runs the script again in a PID and
# mount namespace of its own, so that whatever it starts ends with it,
# however it ends, and whatever it mounts is seen by it alone. Without
# root, in a user namespace of its own as the same user.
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
    # with SIGINT ignored and no input, both given back) and hands a kill on
    # to the namespace's first process. Ctrl+C reaches that one itself.
    SPEECH_OWN_NAMESPACE=$own_namespace_self env --default-signal=INT,QUIT \
        "${namespace[@]}" "$BASH" "$own_namespace_self" "$@" <&0 &
    own_namespace_pid=$!
    trap 'kill -TERM $(cat "/proc/$own_namespace_pid/task/$own_namespace_pid/children" 2>/dev/null) 2>/dev/null || true' TERM
    trap : INT
    while :; do
        own_namespace_status=0
        wait "$own_namespace_pid" || own_namespace_status=$?
        # A signal ends the wait, not the namespace.
        kill -0 "$own_namespace_pid" 2>/dev/null || exit "$own_namespace_status"
    done
fi
# The script is the namespace's first process, which the system gives only
# the signals it handles: Ctrl+C and kill end it (and run its EXIT trap).
trap 'exit 130' INT
trap 'exit 143' TERM
