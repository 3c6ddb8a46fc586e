#!/usr/bin/env bash
# Runs the project's checks on Debian 13 (trixie), the current stable, in a
# chroot of its own: everything .ci/run runs but this stage (the README's
# test command, the program on Wayland, the sanitizers, the Windows stage,
# the packages and their checks, the reproducibility check and a minute of
# fuzzing), in a fresh clone of this commit.
#   scripts/debian13.sh              those
#   scripts/debian13.sh CMD [ARG...] CMD instead, in the clone (bash for a shell)
# Root only. The chroot is made once with debootstrap (minbase) from the
# Debian archive apt is set up with here, and kept in
#   ${SPEECH_DEBIAN13_ROOT:-/var/cache/speech-extractor/trixie}
# with its packages brought up to date on every run. Remove it with
#   rm -rf --one-file-system /var/cache/speech-extractor/trixie
# (nothing is mounted in it once this script has ended). Where the chroot
# can't be made, it says so in one line and exits 0, so the rest of CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
target=${SPEECH_DEBIAN13_ROOT:-/var/cache/speech-extractor/trixie}
suite=trixie

skip() {
    echo "!! no Debian 13 stage: $*"
    exit 0
}
[ "$(id -u)" -eq 0 ] || skip "it needs root, for debootstrap, the mounts and chroot"
command -v apt-get >/dev/null || skip "this system has no apt to make the chroot with"
scripts/deps.sh debootstrap git >/dev/null 2>&1 || skip "debootstrap can't be installed"

# The archives apt uses here, by their Release files' labels: the host's
# name is never written into the project.
archive() {
    apt-get indextargets --format '$(REPO_URI)' "Label: $1" 'Created-By: Packages' 2>/dev/null | head -1
}
mirror=$(archive Debian)
# The labels come from the Release files apt has fetched.
[ -n "$mirror" ] || { apt-get update -qq >/dev/null 2>&1 && mirror=$(archive Debian); } || true
security=$(archive Debian-Security)
[ -n "$mirror" ] || skip "apt is set up with no Debian archive (run apt-get update?)"

# Everything this script mounts, unmounted on every exit: the deepest
# first, so that mounts the tests left inside go too.
unmount_all() {
    local pid
    # Processes still running in the chroot (an X server, a Wine server)
    # would keep its mounts busy: stopped by their ids.
    for pid in /proc/[0-9]*; do
        [ "$(readlink "$pid/root" 2>/dev/null)" = "$target" ] && kill -9 "${pid#/proc/}" 2>/dev/null
    done
    findmnt -rn -o TARGET | awk -v t="$target" 'index($0, t "/") == 1' | sort -r |
        while read -r m; do umount "$m" 2>/dev/null || umount -l "$m"; done
}
trap unmount_all EXIT
trap 'exit 130' INT TERM
unmount_all

if [ ! -f "$target/.made" ]; then
    echo "== making a Debian 13 chroot in $target from $mirror"
    rm -rf --one-file-system "$target"
    mkdir -p "$(dirname "$target")"
    debootstrap --variant=minbase --include=ca-certificates,git "$suite" "$target" "$mirror" \
        >"$target.log" 2>&1 || {
        tail -5 "$target.log"
        rm -rf --one-file-system "$target"
        skip "debootstrap could not make it (log: $target.log)"
    }
    {
        echo "deb $mirror $suite main"
        echo "deb $mirror $suite-updates main"
        [ -z "$security" ] || echo "deb $security $suite-security main"
    } >"$target/etc/apt/sources.list"
    touch "$target/.made"
fi
cp /etc/resolv.conf "$target/etc/resolv.conf" 2>/dev/null || true

# What the tests need, as a fresh Debian 13 has it: /tmp on a tmpfs.
mount -t proc proc "$target/proc"
mount -t sysfs sysfs "$target/sys"
mount --bind /dev "$target/dev"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$target/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$target/dev/shm"
mount -t tmpfs -o mode=1777 tmpfs "$target/tmp"

# In the background and waited for: bash runs a trap only once the command
# in the foreground has ended, and a signal must end this run at once, with
# the chroot's processes stopped and everything unmounted.
in_chroot() {
    chroot "$target" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 CI="${CI:-}" \
        TERM="${TERM:-dumb}" "$@" &
    wait $!
}
echo "== Debian 13: the chroot's packages brought up to date"
in_chroot sh -c 'export DEBIAN_FRONTEND=noninteractive; apt-get update -qq &&
    apt-get dist-upgrade -y -qq -o Dpkg::Options::=--force-confold >/dev/null'

# A fresh clone of this commit, on the chroot's disk; reproduce.sh puts its
# second one on the tmpfs.
rm -rf --one-file-system "$target/root/speech-extractor"
git clone -q --no-local "$root" "$target/root/speech-extractor"
git -C "$target/root/speech-extractor" checkout -q "$(git rev-parse HEAD)"
in_chroot sh -c '. /etc/os-release && echo "== $PRETTY_NAME, in a chroot"'
if [ $# -gt 0 ]; then
    in_chroot sh -c 'cd /root/speech-extractor && exec "$@"' sh "$@"
    exit
fi
# What .ci/run runs, but for this stage itself.
for stage in test.sh wayland.sh "test.sh --sanitize" windows.sh package.sh reproduce.sh "fuzz.sh 60"; do
    echo "== Debian 13: scripts/$stage"
    start=$SECONDS
    in_chroot sh -c "cd /root/speech-extractor && bash scripts/$stage"
    echo "== Debian 13: scripts/$stage passed in $((SECONDS - start)) s"
done
