#!/bin/sh
# wine PROGRAM [ARG...]: Wine's 32-bit loader for 32-bit Windows programs,
# the 64-bit one for everything else (64-bit programs, Wine's own tools
# such as reg, cmd and winepath). Debian's wrapper takes the 32-bit loader
# for every call once wine32 is installed, which where 32-bit code is
# emulated makes every call slow, and where it can't run at all fails.
#   wine --loader-for PROGRAM   prints the loader PROGRAM would get
loader_for() {
    # The PE header's place is at 0x3c; its machine field follows the
    # four bytes "PE\0\0"; 0x014c is IA-32.
    if [ -f "$1" ]; then
        at=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
        if [ -n "$at" ] && [ "$(od -An -tx1 -j"$at" -N6 "$1" 2>/dev/null | tr -d ' ')" = 504500004c01 ]; then
            echo /usr/lib/wine/wine
            return
        fi
    fi
    echo /usr/lib/wine/wine64
}
if [ "${1:-}" = --loader-for ]; then
    loader_for "$2"
    exit 0
fi
exec "$(loader_for "${1:-}")" "$@"
