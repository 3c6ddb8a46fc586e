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
    SPEECH_OWN_NAMESPACE=$own_namespace_self exec "${namespace[@]}" "$BASH" "$own_namespace_self" "$@"
fi
# The script is the namespace's first process, which the system gives only
# the signals it handles: Ctrl+C and kill end it (and run its EXIT trap).
trap 'exit 130' INT
trap 'exit 143' TERM
