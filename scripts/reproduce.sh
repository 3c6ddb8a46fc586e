#!/usr/bin/env bash
# Checks that the packages are reproducible: builds them once more from a
# second tree of this commit and compares every package with the one in
# dist/ byte for byte. The second tree differs from this one in all that
# must not matter: it has no history (git archive, as a release tarball
# gives it, so the packages' date is the changelog's, not the history's),
# lies on another kind of file system (a tmpfs when this tree is on a disk,
# a disk when it is on a tmpfs), at a path of another depth, is unpacked
# with umask 077 (so its sources have other modes) and is built later. A
# difference names the package, and diffoscope shows where in it the bytes
# differ. The packages are the Debian source package and the two .debs,
# which Debian's tools make (debhelper's strip-nondeterminism among them),
# and the Windows zips.
#   scripts/reproduce.sh        (builds dist/ first unless it holds this commit's packages)
#   scripts/reproduce.sh --packages   prints the Debian packages it installs
#                                     (package.sh installs the rest)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# git for the tree, which it reads from the history.
packages=(diffoscope-minimal git)
[ "${1:-}" != --packages ] || { echo "${packages[*]}"; exit 0; }
scripts/deps.sh "${packages[@]}"

# dist/ is taken as it is only when package.sh made it from this very
# commit, in a tree without changes.
if [ ! -f dist/SHA256SUMS ] || [ "$(cat build/packaged-commit 2>/dev/null)" != "$(git rev-parse HEAD)" ]; then
    echo "== dist/ does not hold this commit's packages: making them"
    scripts/package.sh --no-checks
    [ -f build/packaged-commit ] || echo "!! the tree has changes: dist/ is not this commit's, and the comparison will say so"
fi

# Where the second clone goes: on a file system of the other kind.
fs_type() { stat -f -c %T "$1"; }
mounted=""
cleanup() {
    [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || umount -l "$mounted"
    rm -rf "$other"
}
trap cleanup EXIT
if [ "$(fs_type "$root")" = tmpfs ]; then
    for base in /var/tmp "${HOME:-/root}" /var/cache; do
        [ -d "$base" ] && [ -w "$base" ] && [ "$(fs_type "$base")" != tmpfs ] && break
    done
    [ "$(fs_type "$base")" != tmpfs ] || { echo "no folder on a disk to build the second clone in"; exit 1; }
    other=$(mktemp -d "$base/reproduce.XXXXXX")
else
    other=$(mktemp -d)
    if [ "$(fs_type "$other")" != tmpfs ]; then
        if mount -t tmpfs -o size=4g,mode=0700 tmpfs "$other" 2>/dev/null; then
            mounted=$other
        else
            # Not root: the system's own tmpfs, where programs may run.
            rm -rf "$other"
            other=$(mktemp -d /dev/shm/reproduce.XXXXXX)
            findmnt -n -o OPTIONS -T /dev/shm | grep -qw noexec &&
                { echo "no tmpfs to build the second clone in: /dev/shm is noexec and mounting needs root"; exit 1; }
        fi
    fi
fi
tree="$other/a/second/tree"
mkdir -p "$tree"
(umask 077 && git archive --format=tar HEAD | tar -x --no-same-permissions -C "$tree")
echo "== the packages again, from a tree without history in $tree ($(fs_type "$tree"); this tree: $(fs_type "$root")), unpacked with umask 077"
# Without the core's tests, which the first build ran: what goes into the
# packages must not depend on them either.
(cd "$tree" && DEB_BUILD_OPTIONS=nocheck scripts/package.sh --no-checks >"$other/log" 2>&1) || {
    tail -30 "$other/log"
    exit 1
}
status=0
for package in dist/*.dsc dist/*.tar.xz dist/*.deb dist/*.zip dist/SHA256SUMS; do
    name=$(basename "$package")
    if cmp -s "$package" "$tree/dist/$name"; then
        echo "$name: identical"
        continue
    fi
    status=1
    # diffoscope names the member and the entry that differ, and how.
    echo "$name: differs:"
    diffoscope --text - "$package" "$tree/dist/$name" | head -40 || true
done
[ $status -eq 0 ] || exit $status
echo "the packages are reproducible: ok"
