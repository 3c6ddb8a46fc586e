# Sourced by the Windows scripts: a Wine prefix of the build's own, made
# ready for headless windows, and an X server for it when there is none;
# `wine` on the PATH is scripts/wine-loader.sh, which gives each program the
# loader of its width.
#   WINEPREFIX   default build-wine/prefix
#   WINE_DPI     screen DPI of the prefix, default 96
# Debian's Wine doesn't look in /usr/share/wine/fonts, so Tahoma and the
# title-bar glyphs are copied in; Xvfb runs no window manager, so Wine is
# told to manage its own windows.

# Wine maps file names to the Unix side by the locale's character set: a
# shell without a locale (no LANG, as cron or a fresh container has it)
# would make names in other scripts unreachable.
export LC_ALL=C.UTF-8
source "$(dirname "${BASH_SOURCE[0]}")/runs-x86.sh"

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
