# Sourced by the Windows scripts: a Wine prefix of the build's own, made
# ready for headless windows, and an X server for it when there is none;
# `wine` on the PATH is scripts/wine-loader.sh, which gives each program the
# loader of its width.
#   WINEPREFIX   default build-wine/prefix
#   WINE_DPI     screen DPI of the prefix, default 96
# Debian's Wine doesn't look in /usr/share/wine/fonts, so Tahoma and the
# title-bar glyphs are copied in; Xvfb runs no window manager, so Wine is
# told to manage its own windows.

# 32-bit programs run where the kernel runs 32-bit code; where it doesn't,
# scripts/windows.sh runs them in an emulated x86-64 machine
# (scripts/x86-guest.sh). A kernel that hands 32-bit programs to qemu-user
# (an enabled binfmt_misc entry qemu-i386, which with the F flag stays until
# reboot) counts as one that runs none: 32-bit Wine under qemu-user is
# unsound.
#   wine_runs_x86      yes or no
#   wine_x86_why       where no, why: the words the line naming the way says
# Wine maps file names to the Unix side by the locale's character set: a
# shell without a locale (no LANG, as cron or a fresh container has it)
# would make names in other scripts unreachable.
export LC_ALL=C.UTF-8
mkdir -p "$PWD/build-wine/bin"
if [ -z "${wine_runs_x86:-}" ]; then
    # The smallest static i386 ELF program: _exit(0) by int 0x80.
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08'\
'\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00'\
'\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5b\x00\x00\x00\x5b\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'\
'\x31\xdb\x31\xc0\x40\xcd\x80' >"$PWD/build-wine/bin/exit32"
    chmod +x "$PWD/build-wine/bin/exit32"
    wine_runs_x86=no
    wine_x86_why="this kernel runs no 32-bit code"
    if [ "$(head -1 /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null)" = enabled ]; then
        wine_x86_why="this kernel hands 32-bit code to qemu-user: binfmt_misc's qemu-i386 entry is enabled"
    elif "$PWD/build-wine/bin/exit32" 2>/dev/null; then
        wine_runs_x86=yes wine_x86_why=
    fi
    export wine_runs_x86 wine_x86_why
fi

# Each program to the loader of its own width.
for wine_loader_name in wine wine-stable; do
    cp "$(dirname "${BASH_SOURCE[0]}")/wine-loader.sh" "$PWD/build-wine/bin/$wine_loader_name"
done
unset wine_loader_name
case ":$PATH:" in *":$PWD/build-wine/bin:"*) ;; *) export PATH="$PWD/build-wine/bin:$PATH" ;; esac
export WINELOADER=/usr/lib/wine/wine64

export WINEPREFIX=${WINEPREFIX:-$PWD/build-wine/prefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A prefix of ours booted while 32-bit code could not run has no 32-bit
# system: it is made anew (a prefix of anyone else's is left as it is).
# Every new prefix is a copy of one booted once, which is as fresh as a
# new one and, under emulation, minutes quicker.
wine_prefix_ready() {
    [ -f "$1/system.reg" ] && { [ "$wine_runs_x86" = no ] || [ -f "$1/drive_c/windows/syswow64/kernel32.dll" ]; }
}
wine_prefix_ours() {
    [ ! -e "$1/system.reg" ] || [[ $1/ == "$PWD/build-wine/"* ]]
}
if ! wine_prefix_ready "$WINEPREFIX" && wine_prefix_ours "$WINEPREFIX"; then
    wine_template="$PWD/build-wine/prefix-template"
    if ! wine_prefix_ready "$wine_template"; then
        rm -rf "$wine_template"
        WINEPREFIX="$wine_template" wineboot -i >/dev/null 2>&1 || true
        WINEPREFIX="$wine_template" wineserver -w
    fi
    rm -rf "$WINEPREFIX"
    cp -a "$wine_template" "$WINEPREFIX"
    unset wine_template
fi
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "${WINE_DPI:-96}" /f >/dev/null 2>&1
wineserver -w

if [ -z "${DISPLAY:-}" ]; then
    source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
    start_xvfb 1280x1024x24
    wine_xvfb=$xvfb
    trap 'kill $wine_xvfb 2>/dev/null || true' EXIT
fi
