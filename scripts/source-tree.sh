# Sourced: copy_source_tree DEST copies the tree's own files into DEST, as
# the source package is made of them: with history, those git keeps or
# would (as they are now); without, all but what builds leave. Their modes
# are made the same whatever the umask the tree was unpacked with:
# dpkg-source keeps them.
# shellcheck shell=bash
copy_source_tree() {
    mkdir -p "$1"
    if git rev-parse --git-dir >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
            [ ! -e "$f" ] && [ ! -L "$f" ] || printf '%s\0' "$f"
        done | tar --null -T - -cf - | tar -xf - -C "$1"
    else
        tar --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -xf - -C "$1"
    fi
    chmod -R u+rwX,go=rX "$1"
}
