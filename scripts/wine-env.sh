# Sourced by the Windows scripts: a Wine prefix of the build's own, made
# ready for headless windows, and an X server for it when there is none.
#   WINEPREFIX   default build-wine/prefix
#   WINE_DPI     screen DPI of the prefix, default 96
# Debian's Wine doesn't look in /usr/share/wine/fonts, so Tahoma and the
# title-bar glyphs are copied in; Xvfb runs no window manager, so Wine is
# told to manage its own windows.

# Debian's wine wrapper takes the 32-bit loader whenever wine32 is
# installed, also where the kernel runs no 32-bit code (some virtual
# machines): there the 64-bit loader is called directly, and
# wine_runs_x86=no tells the scripts that 32-bit programs can't run.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    wine_runs_x86=yes
else
    wine_runs_x86=no
    mkdir -p "$PWD/build-wine/bin"
    for wine_loader_name in wine wine-stable; do
        printf '#!/bin/sh\nexec /usr/lib/wine/wine64 "$@"\n' >"$PWD/build-wine/bin/$wine_loader_name"
        chmod +x "$PWD/build-wine/bin/$wine_loader_name"
    done
    unset wine_loader_name
    export PATH="$PWD/build-wine/bin:$PATH" WINELOADER=/usr/lib/wine/wine64
fi

export WINEPREFIX=${WINEPREFIX:-$PWD/build-wine/prefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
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
