#!/usr/bin/env bash
# An emulated x86-64 machine for the x86 Windows program, on machines whose
# kernel runs no 32-bit code: a Debian 12 guest made by Debian's own tools
# (debvm-create, mmdebstrap underneath) with Wine, 32-bit and 64-bit, and
# Xvfb, booted by debvm-run under qemu-system-x86_64 in software emulation
# (TCG, the qemu64 processor). The guest's own kernel runs 32-bit code.
#   scripts/x86-guest.sh RUNDIR SCRIPT [ARG...]
# boots the guest, which runs bash SCRIPT ARG... (SCRIPT a path inside the
# project) as root, with the project's folder mounted read-only at the same
# path as here and RUNDIR (a folder of the caller's, relative to the
# caller's folder) writable at /mnt/run; prints what it printed, and exits
# with its status. The image is cached, as the Debian 13 chroot is, and made
# again when what makes it here changes; a Wine prefix is made in it on its
# first boot, and again when the job that makes it changes. Every run after
# that boots a snapshot of it, which the run leaves as it found it.
#   scripts/x86-guest.sh --prepare
# makes the image and its prefix where they are not made yet, and runs no
# job: CI begins it early, beside the first stages' builds.
#   scripts/x86-guest.sh --recipe
# prints the hashes of what makes the image and the prefix, and boots
# nothing.
# It runs in a PID namespace of its own, always (whether or not its caller
# has one), which ends with it: Ctrl+C or a kill ends it at once, and the
# machine with it.
set -euo pipefail
export LC_ALL=C.UTF-8
# mke2fs, where a user's PATH lacks the system's folders.
export PATH="$PATH:/usr/sbin:/sbin"
mode=run
case "${1:-}" in
--recipe | --prepare) mode=${1#--} ;;
*)
    # Against the caller's folder, before the project's becomes this one's.
    run_dir=$(realpath -e -- "$1")
    script=$2
    shift 2
    ;;
esac
cd "$(dirname "$0")/.."
root=$PWD

fail() {
    echo "x86-guest.sh: $*" >&2
    exit 1
}

# What the guest runs at boot: the job the host left in its run folder,
# its output and status back into that folder, then it powers off.
agent='#!/bin/sh
mkdir -p /mnt/run
if mount -t 9p -o trans=virtio,version=9p2000.L run /mnt/run; then
    status=0
    sh /mnt/run/job >/mnt/run/log 2>&1 || status=$?
    echo "$status" >/mnt/run/status
    umount /mnt/run
fi
systemctl poweroff'
unit='[Unit]
Description=The job the host left
After=local-fs.target
[Service]
Type=oneshot
ExecStart=/usr/local/sbin/speech-job
[Install]
WantedBy=multi-user.target'
packages=wine,wine32,wine64,fonts-wine,xvfb,xdotool,x11-apps,linux-image-amd64

# make_image MIRROR: the guest's system from MIRROR into $image.new, with
# its log in $image.log.
make_image() {
    local agent_file unit_file
    agent_file=$(mktemp)
    unit_file=$(mktemp)
    printf '%s\n' "$agent" >"$agent_file"
    printf '%s\n' "$unit" >"$unit_file"
    # The kernel that has 9p: the cloud one, debvm's default, lacks it.
    # debvm-create's system as a tarball, which mke2fs makes the image of:
    # debvm's own way there (genext2fs) took 18 minutes for these 3 GB.
    rm -rf "$image.tree" "$image.tar"
    debvm-create -o "$image.tar" -r bookworm --skip=ext4 -- --architectures=amd64,i386 --include="$packages" \
        --customize-hook="upload $agent_file /usr/local/sbin/speech-job" \
        --customize-hook='chmod 755 "$1/usr/local/sbin/speech-job"' \
        --customize-hook="upload $unit_file /etc/systemd/system/speech-job.service" \
        --customize-hook='chroot "$1" systemctl enable speech-job.service' \
        "$1" >"$image.log" 2>&1 || {
        rm -f "$agent_file" "$unit_file" "$image.tar"
        tail -20 "$image.log" >&2
        fail "debvm-create could not make the system (log: $image.log)"
    }
    rm -f "$agent_file" "$unit_file"
    mkdir "$image.tree"
    # The system's files keep their owners and device nodes through the
    # unpacking: as root they are real, else fakeroot keeps them for mke2fs.
    local as_owner=()
    [ "$(id -u)" -eq 0 ] || as_owner=(fakeroot)
    # The label debvm-run boots by and the guest's fstab names.
    "${as_owner[@]}" sh -c 'tar -x --numeric-owner --same-permissions --xattrs --xattrs-include="*" -f "$1" -C "$2" &&
        mke2fs -q -t ext4 -L debvm -d "$2" -F "$3" 6G' sh "$image.tar" "$image.tree" "$image.new" \
        >>"$image.log" 2>&1 || {
        rm -rf "$image.tree" "$image.tar" "$image.new"
        fail "mke2fs could not make the image (log: $image.log)"
    }
    rm -rf "$image.tree" "$image.tar"
}

# The job of the image's first boot: its Wine prefix, kept in the image.
prefix_job='rm -rf /root/prefix && WINEPREFIX=/root/prefix wineboot -i && WINEPREFIX=/root/prefix wineserver -w &&
    test -f /root/prefix/drive_c/windows/syswow64/kernel32.dll'

# What makes each, as the shell has it (comments aside): the image's
# making, with the texts it puts in; the prefix's job, on that image.
recipe_sum=$(printf '%s\n' "$agent" "$unit" "$packages" "$(declare -f make_image)" | sha256sum | cut -d' ' -f1)
prefix_sum=$(printf '%s\n' "$recipe_sum" "$prefix_job" | sha256sum | cut -d' ' -f1)
if [ "$mode" = recipe ]; then
    printf 'image %s\nprefix %s\n' "$recipe_sum" "$prefix_sum"
    exit 0
fi

if [ "$mode" = prepare ]; then
    source scripts/own-namespace.sh --prepare
    # The prefix's boot needs a run folder: one of its own, gone with it.
    run_dir=$(mktemp -d)
    trap 'rm -rf "$run_dir"' EXIT
else
    source scripts/own-namespace.sh "$run_dir" "$script" "$@"
fi

scripts/deps.sh debvm mmdebstrap qemu-system-x86 e2fsprogs fakeroot >/dev/null ||
    fail "debvm and qemu can't be installed"

if [ "$(id -u)" -eq 0 ]; then
    cache=/var/cache/speech-extractor
else
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/speech-extractor
fi
mkdir -p "$cache"
image=$cache/x86-guest.ext4
exec 8>"$image.lock"
if ! flock -n 8; then
    echo "== waiting for another run of the x86 guest to end"
    flock 8
fi

archive() {
    apt-get indextargets --format '$(REPO_URI)' "Label: $1" 'Created-By: Packages' 2>/dev/null | head -1
}

# An image with no recipe beside it is no image of ours.
if [ -e "$image" ] && [ ! -f "$image.recipe" ]; then
    fail "$image is no image this script made (it has no $image.recipe); move it away"
fi
if [ ! -f "$image" ] || [ "$(cat "$image.recipe")" != "$recipe_sum" ]; then
    echo "== making the x86 guest's image in $image"
    mirror=$(archive Debian)
    [ -n "$mirror" ] || fail "apt is set up with no Debian archive"
    rm -f "$image" "$image.recipe" "$image.ready"
    start=$SECONDS
    make_image "$mirror"
    mv "$image.new" "$image"
    echo "$recipe_sum" >"$image.recipe"
    echo "== the image made in $((SECONDS - start)) s"
fi

# boot JOB [SNAPSHOT]: boots the guest to run the shell text JOB, with
# -snapshot unless SNAPSHOT is "keep"; its output and status land in
# $run_dir. The console's words go to $run_dir/console.
boot() {
    local job=$1 keep=${2:-}
    printf '%s\n' "$job" >"$run_dir/job"
    rm -f "$run_dir/status" "$run_dir/log"
    local options=(-m 3G -machine accel=tcg -cpu qemu64 -no-reboot
        -virtfs "local,path=$run_dir,mount_tag=run,security_model=none"
        -virtfs "local,path=$root,mount_tag=project,security_model=none,readonly=on")
    [ "$keep" = keep ] || options+=(-snapshot)
    local start=$SECONDS status=0 guest
    # timeout makes a process group of its own, which Ctrl+C does not
    # reach, and which it ends whole, qemu too, when the time is up. It is
    # waited for in the background: a signal ends the wait at once, and
    # this script, the namespace's first process, with it, and the
    # namespace takes timeout, debvm-run and qemu along.
    timeout --kill-after=10 3000 debvm-run -i "$image" -- "${options[@]}" \
        </dev/null >"$run_dir/console" 2>&1 &
    guest=$!
    wait "$guest" || status=$?
    grep -q 'Linux version' "$run_dir/console" ||
        { tail -20 "$run_dir/console" >&2; fail "the guest's kernel never started"; }
    [ -f "$run_dir/status" ] || {
        tail -30 "$run_dir/console" >&2
        [ "$status" -ne 124 ] || fail "the guest ran out of its time"
        fail "the guest ended without running its job (qemu's status $status)"
    }
    echo "== the guest ran its job in $((SECONDS - start)) s, boot to power-off"
}

# The prefix made on this image by this job, or made again.
if [ "$(cat "$image.ready" 2>/dev/null)" != "$prefix_sum" ]; then
    echo "== the x86 guest's Wine prefix, made once"
    rm -f "$image.ready"
    boot "$prefix_job" keep
    [ "$(cat "$run_dir/status")" = 0 ] || { cat "$run_dir/log" >&2; fail "the guest could not make its prefix"; }
    echo "$prefix_sum" >"$image.ready"
fi
[ "$mode" = run ] || { echo "== the x86 guest's image and prefix are ready"; exit 0; }

# The project's folder with a cache: Wine maps the programs it runs, which
# 9p without one serves wrong (each x86 test program faulted at its first
# import).
quoted=$(printf ' %q' "$root/$script" "$@")
boot "mkdir -p $(printf %q "$root") &&
    mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose project $(printf %q "$root") &&
    cd /root && WINEPREFIX=/root/prefix exec bash$quoted"
cat "$run_dir/log"
exit "$(cat "$run_dir/status")"
