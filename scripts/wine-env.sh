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
# (a binfmt_misc entry qemu-i386, which with the F flag stays until reboot)
# counts as one that runs none: 32-bit Wine under qemu-user is unsound.
#   wine_runs_x86      yes or no
#   wine_x86_why       where no, why: the words the line naming the way says
# Wine maps file names to the Unix side by the locale's character set: a
# shell without a locale (no LANG, as cron or a fresh container has it)
# would make names in other scripts unreachable.
export LC_ALL=C.UTF-8
mkdir -p "$PWD/build-wine/bin"
if [ -z "${wine_runs_x86:-}" ]; then
    # The smallest static i386 ELF program that waits for a signal: pause()
    # by int 0x80.
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08'\
'\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00'\
'\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5b\x00\x00\x00\x5b\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'\
'\xb8\x1d\x00\x00\x00\xcd\x80' >"$PWD/build-wine/bin/pause32"
    chmod +x "$PWD/build-wine/bin/pause32"
    wine_runs_x86=no
    wine_x86_why="this kernel runs no 32-bit code"
    # The kernel says what it runs: the probe itself, or the interpreter a
    # binfmt_misc entry handed it to (qemu-user), which a chroot or a
    # container without binfmt_misc mounted can't see in /proc/sys/fs.
    ( exec "$PWD/build-wine/bin/pause32" ) >/dev/null 2>&1 </dev/null &
    wine_probe_pid=$! wine_probe_exe=$(readlink -f "$PWD/build-wine/bin/pause32")
    wine_probe_ran=
    for _ in $(seq 100); do
        wine_probe_ran=$(readlink "/proc/$wine_probe_pid/exe" 2>/dev/null) || { wine_probe_ran=; break; }
        [ "$wine_probe_ran" = "$(readlink /proc/$$/exe)" ] || break
        sleep 0.05
    done
    if [ "$wine_probe_ran" = "$wine_probe_exe" ]; then
        wine_runs_x86=yes wine_x86_why=
    elif [ -n "$wine_probe_ran" ] && [ "$wine_probe_ran" != "$(readlink /proc/$$/exe)" ]; then
        wine_x86_why="this kernel hands 32-bit code to ${wine_probe_ran##*/} (binfmt_misc), not the processor"
    elif [ -n "$wine_probe_ran" ]; then
        wine_x86_why="the 32-bit probe never started"
    fi
    kill "$wine_probe_pid" 2>/dev/null || true
    wait "$wine_probe_pid" 2>/dev/null || true
    unset wine_probe_pid wine_probe_exe wine_probe_ran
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
