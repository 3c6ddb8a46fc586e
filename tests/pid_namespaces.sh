# Sourced by the scripts' namespace checks: processes told by their PID
# namespace, never by name.
# A process's PID namespace, or nothing once it has ended (a zombie has none).
namespace_of() { stat -L -c %i "/proc/$1/ns/pid" 2>/dev/null; }
# The processes of a PID namespace.
members() {
    stat -L -c '%i %n' /proc/[0-9]*/ns/pid 2>/dev/null |
        while read -r inode path; do
            [ "$inode" != "$1" ] || { path=${path#/proc/}; echo "${path%%/*}"; }
        done
}
