#!/usr/bin/env bash
# Cross-builds the Debian packages for arm64 on this amd64 machine, with
# Debian's cross toolchain (crossbuild-essential-arm64) and Qt's arm64
# development packages, and tests them under emulation (qemu-user):
# dpkg-buildpackage -a arm64 runs the core's tests under qemu; the arm64
# command line must then write, from the sample speech file, the very
# bytes the amd64 one writes; the arm64 window must open on an X server.
# All of it in a fresh Debian of this release (debootstrap, minbase) with
# the arm64 architecture added there, not here: this system's apt is left
# as it is. The chroot, its mounts and what it starts end with the script:
# they live in the PID and mount namespace own-namespace.sh makes (unshare).
# Root only; it needs the amd64 packages in dist/ (scripts/package.sh).
#   scripts/arm64.sh
#   scripts/arm64.sh --packages   prints the Debian packages it installs here
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export LC_ALL=C.UTF-8
packages=(debootstrap xvfb xdotool)
[ "${1:-}" != --packages ] || { echo "${packages[*]}"; exit 0; }
fail() {
    echo "!! the arm64 stage can't run: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || {
    [ "${CI:-}" != true ] || fail "it needs root, for debootstrap and chroot"
    echo "!! no arm64 stage: it needs root, for debootstrap and chroot"
    exit 0
}
[ "$(dpkg --print-architecture)" = amd64 ] || fail "it cross-builds on amd64"
source scripts/own-namespace.sh "$@"
scripts/deps.sh "${packages[@]}"
version=$(dpkg-parsechangelog -SVersion)
native_cli=dist/speech-extract_${version}_amd64.deb
[ -f "$native_cli" ] || fail "no $native_cli to compare with: run scripts/package.sh first"
[ -x build/tests/make_sample_sou ] || {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j"$(nproc)" --target make_sample_sou >/dev/null
}

work=$(mktemp -d /var/tmp/arm64.XXXXXX)
chroot_dir=$work/chroot
mounted=no
cleanup() {
    kill ${xvfb:-} 2>/dev/null || true
    [ $mounted = no ] || umount -R "$chroot_dir/dev" "$chroot_dir/proc" "$chroot_dir/tmp" 2>/dev/null || true
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
start=$SECONDS
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
archive() {
    apt-get indextargets --format '$(REPO_URI)' "Label: $1" 'Created-By: Packages' 2>/dev/null | head -1
}
mirror=$(archive Debian) security=$(archive Debian-Security)
[ -n "$mirror" ] || fail "apt is set up with no Debian archive"
debootstrap --variant=minbase "$suite" "$chroot_dir" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -5 "$work/debootstrap.log"; fail "debootstrap made no chroot"; }
{
    echo "deb $mirror $suite main"
    echo "deb $mirror $suite-updates main"
    [ -z "$security" ] || echo "deb $security $suite-security main"
} >"$chroot_dir/etc/apt/sources.list"
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf" 2>/dev/null || true
mounted=yes
mount -t proc proc "$chroot_dir/proc"
mount --rbind /dev "$chroot_dir/dev"
mount --make-rslave "$chroot_dir/dev"
mount -t tmpfs -o mode=1777 tmpfs "$chroot_dir/tmp"
in_chroot() {
    chroot "$chroot_dir" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
echo "== a fresh $suite made in $((SECONDS - start)) s"

# The tree as package.sh copies it, with the sample and the amd64 command line.
src=$chroot_dir/root/speech-extractor-$version
source scripts/source-tree.sh
copy_source_tree "$src"
build/tests/make_sample_sou "$chroot_dir/root/monster.sou"
dpkg-deb -x "$native_cli" "$chroot_dir/root/amd64"

step=$SECONDS
in_chroot sh -ec 'dpkg --add-architecture arm64
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends crossbuild-essential-arm64 qemu-user-static dpkg-dev >/dev/null
    cd /root/speech-extractor-*/ && apt-get build-dep -y -qq --no-install-recommends -a arm64 ./ >/dev/null' \
    >"$work/install.log" 2>&1 || { tail -20 "$work/install.log"; fail "the cross toolchain and Qt for arm64 can't be installed"; }
echo "== the cross toolchain and Qt's arm64 packages installed in $((SECONDS - step)) s"
step=$SECONDS
in_chroot sh -c 'cd /root/speech-extractor-*/ && DEB_BUILD_OPTIONS=noddebs dpkg-buildpackage -a arm64 -us -uc -b -j'"$(nproc)" \
    >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; echo "the arm64 build failed"; exit 1; }
grep -E '^\[  (PASSED|FAILED) +\]' "$work/build.log" || true
echo "== built for arm64 in $((SECONDS - step)) s, the core's tests run under qemu"
for p in speech-extract speech-extractor; do
    deb=$chroot_dir/root/${p}_${version}_arm64.deb
    [ -f "$deb" ] || { echo "no ${p}_${version}_arm64.deb: $(ls "$chroot_dir/root")"; exit 1; }
    [ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || { echo "$p is not for arm64"; exit 1; }
    dpkg-deb -x "$deb" "$chroot_dir/root/arm64"
done
file_of() { od -An -tx1 -j18 -N2 "$1" | tr -d ' '; }
# ELF machine 0xb7: AArch64.
[ "$(file_of "$chroot_dir/root/arm64/usr/bin/speech-extract")" = b700 ] ||
    { echo "the arm64 command line is no AArch64 program"; exit 1; }

# The command line, amd64 and arm64 (under qemu, with the chroot's arm64
# C++ runtime), on the same sample: the same lines and the same bytes.
in_chroot sh -ec 'cd /root
    amd64/usr/bin/speech-extract monster.sou out-amd64 >log-amd64
    qemu-aarch64-static arm64/usr/bin/speech-extract monster.sou out-arm64 >log-arm64'
cmp "$chroot_dir/root/log-amd64" "$chroot_dir/root/log-arm64" || { echo "the arm64 command line says other lines"; exit 1; }
[ "$(ls "$chroot_dir/root/out-amd64" | wc -l)" -eq 12 ] || { echo "the amd64 command line wrote no 12 files"; exit 1; }
diff -r "$chroot_dir/root/out-amd64" "$chroot_dir/root/out-arm64" ||
    { echo "the arm64 command line's files differ from the amd64 one's"; exit 1; }
echo "the arm64 command line, under qemu, writes the amd64 one's 12 files byte for byte: ok"

# The window, once, under qemu, on an X server started here: it opens.
source scripts/xvfb.sh
start_xvfb 800x600x24
in_chroot env DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb qemu-aarch64-static /root/arm64/usr/bin/speech-extractor \
    >"$work/window.log" 2>&1 &
# Its number is the stage's own: the stage has a PID namespace of its own.
window=$!
shown=no
for _ in $(seq 600); do
    xdotool search --class speech-extractor >/dev/null 2>&1 && { shown=yes; break; }
    kill -0 "$window" 2>/dev/null || { cat "$work/window.log"; echo "the arm64 program ended without a window"; exit 1; }
    sleep 0.2
done
[ $shown = yes ] || { cat "$work/window.log"; echo "the arm64 program showed no window within 120 s"; exit 1; }
kill "$window"
echo "the arm64 window opens under qemu: ok"
echo "== the arm64 stage took $((SECONDS - start)) s"
