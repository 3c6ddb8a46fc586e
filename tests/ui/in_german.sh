#!/bin/sh
# Runs a test program in German: makes the de_DE.UTF-8 locale in a folder
# of its own (the machine need not have it) and points the C library there.
#   in_german.sh PROGRAM [ARG...]
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# 1 is "made, with warnings"; anything else is a locale not made.
localedef -i de_DE -f UTF-8 "$dir/de_DE.UTF-8" || [ $? -eq 1 ]
[ -d "$dir/de_DE.UTF-8" ] || { echo "in_german.sh: localedef made no de_DE.UTF-8" >&2; exit 1; }
unset LC_ALL LANGUAGE LC_MESSAGES LC_CTYPE
LANG=de_DE.UTF-8 LOCPATH=$dir "$@"
