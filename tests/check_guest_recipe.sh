#!/usr/bin/env bash
# The x86 guest's image and prefix are made again whenever what makes them
# changes: a change to any part of it, a hook, tar's or mke2fs's options, a
# package, the agent, changes the image's hash; a change to the prefix's job
# changes the prefix's alone. Each row changes a copy of the script.
#   check_guest_recipe.sh PATH-TO-x86-guest.sh
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/scripts"
hashes() { bash "$1" --recipe; }
base=$(hashes "$script")
# Each row: the hash that must change, the text, and what it becomes.
rows=(
    "image|chmod 755|chmod 700"
    "image|systemctl enable|systemctl disable"
    "image|--numeric-owner |"
    "image|-L debvm|-L debvm2"
    "image| 6G'| 7G'"
    "image|x11-apps,|"
    "image|systemctl poweroff|systemctl halt"
    "prefix|wineboot -i|wineboot -u"
)
failed=0
for row in "${rows[@]}"; do
    IFS='|' read -r what from to <<<"$row"
    text=$(cat "$script")
    [[ $text == *"$from"* ]] || { echo "no '$from' in the script: the row is stale"; failed=1; continue; }
    printf '%s\n' "${text/"$from"/"$to"}" >"$work/scripts/x86-guest.sh"
    changed=$(hashes "$work/scripts/x86-guest.sh")
    image_same=no
    [ "$(grep '^image ' <<<"$changed")" != "$(grep '^image ' <<<"$base")" ] || image_same=yes
    prefix_same=no
    [ "$(grep '^prefix ' <<<"$changed")" != "$(grep '^prefix ' <<<"$base")" ] || prefix_same=yes
    case $what:$image_same:$prefix_same in
    image:no:* | prefix:yes:no) echo "'$from' made '$to': a new $what: ok" ;;
    image:*) echo "'$from' made '$to': the image's hash stays, and the old image would be used"; failed=1 ;;
    prefix:no:*) echo "'$from' made '$to': the image's hash changes for the prefix's job"; failed=1 ;;
    prefix:*) echo "'$from' made '$to': the prefix's hash stays, and the old prefix would be used"; failed=1 ;;
    esac
done
exit "$failed"
