#!/usr/bin/env bash
# deps.sh where no package manager it knows is on PATH: it must stop with a
# non-zero status and one message that lists what to install, under each
# system's names.
#   check_deps_message.sh PATH-TO-deps.sh
set -u
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
# Only what a shell needs to run the script, and no apt, dnf, pacman or zypper.
for tool in bash id cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
out=$(PATH="$bin" "$bin/bash" "$1" 2>&1)
status=$?
fail() { echo "$1"; echo "--- deps.sh said:"; echo "$out"; exit 1; }
[ $status -ne 0 ] || fail "deps.sh exited 0 without a package manager"
for expected in "no package manager found" "Qt 6 Widgets" "Fedora:" "qt6-qtbase-devel" "Arch:" "qt6-base gtest" \
    "openSUSE:" "googletest-devel" "sox"; do
    grep -qF -- "$expected" <<<"$out" || fail "the message lacks '$expected'"
done
[ "$(grep -c 'deps.sh:' <<<"$out")" -eq 1 ] || fail "expected one message"
echo "deps.sh without a package manager: status $status and the list of what to install: ok"
