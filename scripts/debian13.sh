#!/usr/bin/env bash
# Runs the project's checks on Debian 13 (trixie), the current stable, in a
# chroot of its own: everything .ci/run runs but this stage and the arm64
# one, which Debian 12 runs (the README's
# test command, the program on Wayland, the sanitizers, the Windows stage,
# the packages and their checks, the reproducibility check and a minute of
# fuzzing), and what Orca says of the window's runs, which takes Qt 6.8's
# announcements, in a fresh clone of this commit.
#   scripts/debian13.sh              those
#   scripts/debian13.sh CMD [ARG...] CMD instead, in the clone (bash for a
#                                    shell, which takes the terminal)
#   scripts/debian13.sh --prepare    the chroot made or brought up to date,
#                                    with all that its stages install, and
#                                    no stage run: CI begins it early
# Root only. The chroot is made once with debootstrap (minbase) from the
# Debian archive apt is set up with here, and kept in
#   ${SPEECH_DEBIAN13_ROOT:-/var/cache/speech-extractor/trixie}
# with its packages brought up to date on every run. Remove it with
#   rm -rf --one-file-system /var/cache/speech-extractor/trixie
#
# It can't harm the machine it runs on:
#   - everything it mounts and starts lives in a mount and PID namespace of
#     its own (unshare), with private mounts: when the script ends, however
#     it ends (SIGKILL too), its processes are killed and its mounts are
#     gone, and none of them ever reaches the host's /dev;
#   - it takes a lock on the chroot: a second run waits for the first;
#   - it refuses a target that is / or a folder it didn't make (one without
#     the marker .made, or .making while it is being made), and deletes only
#     what it made itself; one whose making was cut short it makes again.
# Without root or without apt it says so in one line and exits 0; a chroot
# that can't be made is a failure.
set -euo pipefail
export LC_ALL=C.UTF-8
cd "$(dirname "$0")/.."
root=$PWD
suite=trixie
# What .ci/run runs, but for this stage itself; and Orca, after test.sh
# has built the window.
stages=(test.sh orca.sh wayland.sh "test.sh --sanitize" windows.sh package.sh reproduce.sh "fuzz.sh 60")

skip() {
    echo "!! no Debian 13 stage: $*"
    exit 0
}
fail() {
    echo "!! the Debian 13 stage can't run: $*" >&2
    exit 1
}

if [ "${1:-}" != --in-namespace ]; then
    [ "$(id -u)" -eq 0 ] || skip "it needs root, for debootstrap, the mounts and chroot"
    command -v apt-get >/dev/null || skip "this system has no apt to make the chroot with"
    scripts/deps.sh debootstrap git util-linux >/dev/null 2>&1 || fail "debootstrap can't be installed"

    # The folder it works in, by its real name: a link or a relative path
    # can't turn it into another one.
    target=$(realpath -m -- "${SPEECH_DEBIAN13_ROOT:-/var/cache/speech-extractor/trixie}")
    [ "$target" != / ] || fail "the chroot can't be /"
    mkdir -p "$(dirname "$target")"
    # One run at a time on a chroot, and the lock first: a run that is
    # making the chroot is waited for, not taken for a folder of another's.
    # The lock goes with the last process of this run.
    exec 9>"$target.lock"
    if ! flock -n 9; then
        echo "== waiting for another run on $target to end"
        flock 9
    fi
    if [ -e "$target" ] && [ ! -f "$target/.made" ] && [ ! -f "$target/.making" ]; then
        fail "$target is no chroot this script made (it has no $target/.made); move it away or name another folder"
    fi
    # Everything from here in namespaces of its own, ended with this script.
    exec unshare --mount --propagation private --pid --fork --kill-child --mount-proc \
        "$BASH" "$0" --in-namespace "$target" "$@"
fi
shift
target=$1
shift

# The archives apt uses here, by their Release files' labels: the host's
# name is never written into the project.
archive() {
    apt-get indextargets --format '$(REPO_URI)' "Label: $1" 'Created-By: Packages' 2>/dev/null | head -1
}
mirror=$(archive Debian)
# The labels come from the Release files apt has fetched.
# In turn with the stages' installs (deps.sh takes the same lock).
[ -n "$mirror" ] || { flock /var/lib/apt/lists apt-get update -qq >/dev/null 2>&1 && mirror=$(archive Debian); } || true
security=$(archive Debian-Security)
[ -n "$mirror" ] || fail "apt is set up with no Debian archive"

# A chroot whose making was cut short (the run killed, the machine down)
# is marked so: made again from the start.
if [ -f "$target/.making" ]; then
    echo "== a Debian 13 chroot left half made in $target: made again"
    rm -rf --one-file-system "$target"
fi
if [ ! -e "$target" ]; then
    echo "== making a Debian 13 chroot in $target"
    # Made here, so removed here when debootstrap fails.
    mkdir "$target"
    touch "$target/.making"
    debootstrap --variant=minbase --include=ca-certificates,git "$suite" "$target" "$mirror" \
        >"$target.log" 2>&1 || {
        tail -5 "$target.log"
        rm -rf --one-file-system "$target"
        fail "debootstrap could not make it (log: $target.log)"
    }
    {
        echo "deb $mirror $suite main"
        echo "deb $mirror $suite-updates main"
        [ -z "$security" ] || echo "deb $security $suite-security main"
    } >"$target/etc/apt/sources.list"
    touch "$target/.made"
    rm "$target/.making"
fi
cp /etc/resolv.conf "$target/etc/resolv.conf" 2>/dev/null || true

# What the tests need, as a fresh Debian 13 has it: /tmp on a tmpfs. All of
# it in this namespace only.
mount -t proc proc "$target/proc"
mount -t sysfs sysfs "$target/sys"
mount --rbind /dev "$target/dev"
mount --make-rslave "$target/dev"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$target/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$target/dev/shm"
mount -t tmpfs -o mode=1777 tmpfs "$target/tmp"

in_chroot() {
    # The x86 rows' emulated machine ran once, in the host's stage.
    chroot "$target" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 CI="${CI:-}" \
        SPEECH_X86_GUEST=never \
        TERM="${TERM:-dumb}" "$@"
}
echo "== Debian 13: the chroot's packages brought up to date"
# An install cut short (a run stopped) is finished first.
in_chroot sh -c 'export DEBIAN_FRONTEND=noninteractive; dpkg --configure -a && apt-get -f install -y -qq >/dev/null &&
    apt-get update -qq &&
    apt-get dist-upgrade -y -qq -o Dpkg::Options::=--force-confold >/dev/null' ||
    fail "the chroot's packages can't be brought up to date"

# A fresh clone of this commit, on the chroot's disk; reproduce.sh puts its
# second one on the tmpfs.
rm -rf --one-file-system "$target/root/speech-extractor"
git clone -q --no-local "$root" "$target/root/speech-extractor"
git -C "$target/root/speech-extractor" checkout -q "$(git rev-parse HEAD)"
in_chroot sh -c '. /etc/os-release && echo "== $PRETTY_NAME, in a chroot"'
if [ "${1:-}" = --prepare ]; then
    # What every stage installs, in one go: each finds it there.
    scripts=$(printf '%s\n' "${stages[@]%% *}" | sort -u)
    echo "== Debian 13: what its stages install:" $scripts
    # shellcheck disable=SC2086 # the names are words
    in_chroot bash -c 'set -e; cd /root/speech-extractor; all=()
        for s; do all+=($(bash "scripts/$s" --packages)); done
        scripts/deps.sh "${all[@]}"' bash $scripts
    exit
fi
if [ $# -gt 0 ]; then
    in_chroot sh -c 'cd /root/speech-extractor && exec "$@"' sh "$@"
    exit
fi
for stage in "${stages[@]}"; do
    echo "== Debian 13: scripts/$stage"
    start=$SECONDS
    in_chroot sh -c "cd /root/speech-extractor && bash scripts/$stage"
    echo "== Debian 13: scripts/$stage passed in $((SECONDS - start)) s"
done
