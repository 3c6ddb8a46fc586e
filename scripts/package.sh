#!/usr/bin/env bash
# Builds the packages a user installs or unpacks, into dist/, with CPack,
# and checks them:
#   speech-extractor_<version>_amd64.deb    the Qt program for Debian
#   speech-extractor-<version>-win64.zip    the Win32 program for x64 Windows
#   speech-extractor-<version>-win32.zip    the Win32 program for x86 Windows
# and writes dist/SHA256SUMS. The packages are reproducible: the same commit
# gives the same bytes, whatever the folder, the time or the umask, and so
# does a tree of it without its history (git archive). Their times come
# from the Debian changelog's date (SOURCE_DATE_EPOCH), as Debian's own
# tools take it.
# The .deb must pass lintian without an error and hold what it should; its
# program, unpacked, opens its window, runs one extraction and is a frame
# named with its caption to AT-SPI; its command line extracts without a
# display, and man finds its page. Each zip must
# hold exactly its four files; its window's program, unpacked alone into a
# fresh Wine prefix, opens its window, and its command line extracts.
#   scripts/package.sh [deb|zips] [--no-checks]
#     deb           the .deb alone: needs no Windows toolchain, Wine or i386
#     zips          the two zips alone
#     (neither)     all three, as CI makes them
#     --no-checks   build the packages only, installing nothing the checks
#                   alone need
#   scripts/package.sh --packages   prints the Debian packages CI's run
#                                   (all three, checked) installs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export LC_ALL=C.UTF-8
checks=yes make_deb=yes make_zips=yes list=no
for arg in "$@"; do
    case $arg in
    --packages) list=yes ;;
    --no-checks) checks=no ;;
    deb) make_zips=no ;;
    zips) make_deb=no ;;
    *) echo "usage: scripts/package.sh [deb|zips] [--no-checks]" >&2; exit 2 ;;
    esac
done
if [ "$*" != "${*/deb/}" ] && [ "$*" != "${*/zips/}" ]; then make_deb=yes make_zips=yes; fi

# What each package needs to be built, and what its checks need besides;
# dpkg-dev reads the changelog's date for both.
needs=(dpkg-dev)
if [ $make_deb = yes ]; then
    [ $checks = no ] || needs+=(lintian xvfb xdotool x11-utils at-spi2-core dbus libglib2.0-bin man-db binutils)
fi
if [ $make_zips = yes ]; then
    # The Windows builds configure their tests too: GoogleTest's sources,
    # llvm-readobj and lld for the import checks.
    needs+=(g++-mingw-w64-x86-64 g++-mingw-w64-i686 strip-nondeterminism googletest llvm lld)
    [ $checks = no ] || needs+=(wine wine64 wine32:i386 fonts-wine xvfb xdotool)
fi
[ $list = no ] || { echo "${needs[*]}"; exit 0; }
# What it starts (Xvfb, Wine, the program) ends with it.
source scripts/own-namespace.sh "$@"
scripts/deps.sh "${needs[@]}"
# Only what goes into the packages is built (and what their checks run):
# CPack installs without building every target first, so a tree built
# for packaging alone builds no test.
skip_all=-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
# The configure step writes the changelog the date comes from.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $skip_all >/dev/null
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l build/packaging/changelog -STimestamp)
export SOURCE_DATE_EPOCH
# The folders CPack makes in a package take their mode from the umask, so
# packages are made with Debian's own (dpkg-buildpackage sets the same),
# whatever the caller's.
umask 022
# The program's target brings all its install takes: the icons, the
# manual pages, the changelog and the command line. The checks make a
# speech file and run the driver.
targets=()
[ $make_deb = no ] || targets+=(speech-extractor)
[ $checks = no ] || targets+=(make_sample_sou extract_driver)
[ ${#targets[@]} -eq 0 ] || cmake --build build -j"$(nproc)" --target "${targets[@]}"
wins=()
[ $make_zips = no ] || wins=(64 32)
for arch in "${wins[@]}"; do
    toolchain=cmake/mingw-w64-x86_64.cmake
    [ $arch = 32 ] && toolchain=cmake/mingw-w64-i686.cmake
    cmake -S . -B build-win$arch -DCMAKE_TOOLCHAIN_FILE=$toolchain -DCMAKE_BUILD_TYPE=Release \
        -DSPEECH_BUILD_BENCH=OFF $skip_all >/dev/null
    cmake --build build-win$arch -j"$(nproc)" --target speech-extractor speech-extract
done

# The project's version, as CPack took it from CMake.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/CPackConfig.cmake)
rm -rf dist
mkdir -p dist
builds=()
[ $make_deb = no ] || builds+=(build)
for arch in "${wins[@]}"; do builds+=("build-win$arch"); done
for b in "${builds[@]}"; do
    rm -rf "$b/cpack"
    # The .deb alone from the Linux build: CPack there makes no zip.
    (cd "$b" && cpack -B "$root/$b/cpack" >/dev/null)
    find "$b/cpack" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.zip' \) -exec mv {} dist/ \;
done
deb=
[ $make_deb = no ] || deb=dist/speech-extractor_${version}_amd64.deb
zips=()
[ $make_zips = no ] || zips=(dist/speech-extractor-${version}-win64.zip dist/speech-extractor-${version}-win32.zip)
for p in $deb "${zips[@]}"; do
    [ -f "$p" ] || { echo "missing package $p: $(ls dist)"; exit 1; }
done

# What CPack leaves to the file system is made independent of it here, so
# that the packages are the same bytes on ext4, tmpfs or any other.
staging=$(mktemp -d)
# The .deb is built again by dpkg-deb from its own contents: root owns
# every entry, the entries are sorted and their times clamped to the
# changelog's date, and the control files are checked. CPack adds up the sizes the
# file system reports for the package's folders too: Installed-Size is
# counted instead as dpkg-gencontrol counts it, each file in KiB, rounded
# up, and 1 for each folder, the top one included.
if [ -n "$deb" ]; then
    dpkg-deb -R "$deb" "$staging/deb"
    size=$(cd "$staging/deb" && find . -path ./DEBIAN -prune -o -printf '%y %s\n' |
        awk '{ n += ($1 == "f") ? int(($2 + 1023) / 1024) : 1 } END { print n + 1 }')
    sed -i "s/^Installed-Size: .*/Installed-Size: $size/" "$staging/deb/DEBIAN/control"
    rm -f "$deb"
    dpkg-deb --root-owner-group -Zgzip --build "$staging/deb" "$deb" >/dev/null
fi
# strip-nondeterminism sorts each zip's entries, sets their times to the
# changelog's date and makes their modes and extra fields the same everywhere.
for zip in "${zips[@]}"; do
    strip-nondeterminism -t zip -T "$SOURCE_DATE_EPOCH" "$zip"
done
rm -rf "$staging"
(cd dist && sha256sum -- $(ls -- *.deb *.zip 2>/dev/null) >SHA256SUMS)
cat dist/SHA256SUMS
# Which commit dist/ holds, for reproduce.sh, when it holds all three; none
# when the tree had changes or has no history.
if [ $make_deb = yes ] && [ $make_zips = yes ] && git rev-parse --git-dir >/dev/null 2>&1 &&
    [ -z "$(git status --porcelain --untracked-files=no)" ]; then
    git rev-parse HEAD >build/packaged-commit
else
    rm -f build/packaged-commit
fi
[ $checks = yes ] || exit 0

work=$(mktemp -d)
cleanup() {
    kill ${qt_app:-} 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    kill ${xvfb:-} 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if [ -n "$deb" ]; then
    echo "== $deb"
    lintian --fail-on error "$deb" 2> >(grep -v 'root privileges' >&2) || { echo "lintian reports an error"; exit 1; }
    dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || { echo "dependencies not worked out"; exit 1; }
    recommends="qt6-wayland, qt6-translations-l10n, qt6-gtk-platformtheme"
    [ "$(dpkg-deb -f "$deb" Recommends)" = "$recommends" ] ||
        { echo "the package does not recommend $recommends: '$(dpkg-deb -f "$deb" Recommends)'"; exit 1; }
    expected=(
        ./usr/bin/speech-extract
        ./usr/bin/speech-extractor
        ./usr/share/applications/org.example.SpeechExtractor.desktop
        ./usr/share/doc/speech-extractor/changelog.gz
        ./usr/share/doc/speech-extractor/copyright
    )
    for size in 16 24 32 48 64 128 256; do
        expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/speech-extractor.png")
    done
    expected+=(./usr/share/man/man1/speech-extract.1.gz ./usr/share/man/man1/speech-extractor.1.gz)
    expected+=(./usr/share/metainfo/org.example.SpeechExtractor.metainfo.xml)
    diff -u <(printf '%s\n' "${expected[@]}" | sort) <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)

    dpkg-deb -x "$deb" "$work/deb"
    build/tests/make_sample_sou "$work/monster.sou"
    # The window on Qt's offscreen platform: it opens and stays open.
    QT_QPA_PLATFORM=offscreen "$work/deb/usr/bin/speech-extractor" >/dev/null 2>&1 &
    offscreen=$!
    sleep 2
    kill -0 "$offscreen" || { echo "the unpacked program did not stay open"; exit 1; }
    kill "$offscreen"
    # One extraction, driven on an X server the way a user does it.
    source scripts/xvfb.sh
    start_xvfb 800x600x24
    mkdir "$work/out"
    source scripts/qt-run.sh
    qt_run "$work/deb/usr/bin/speech-extractor" "$work/monster.sou" "$work/out"
    # The desktop entry names the class X11 gives the window, so a dock can
    # match the window to its launcher and icon.
    entry="$work/deb/usr/share/applications/org.example.SpeechExtractor.desktop"
    wm_class=$(xprop -id "$qt_win" WM_CLASS)
    startup=$(sed -n 's/^StartupWMClass=//p' "$entry")
    [ -n "$startup" ] && [[ $wm_class == *"\"$startup\""* ]] ||
        { echo "StartupWMClass '$startup' is not the window's class: $wm_class"; exit 1; }
    kill "$qt_app"
    [ "$(ls "$work/out" | wc -l)" -eq 12 ] || { echo "the unpacked program wrote $(ls "$work/out" | wc -l) files, not 12"; exit 1; }
    mkdir "$work/out-driver"
    build/tests/extract_driver "$work/monster.sou" "$work/out-driver" >/dev/null
    for f in "$work"/out-driver/*.wav; do cmp "$f" "$work/out/$(basename "$f")"; done
    echo "lintian has no error, the contents are right, and the unpacked program extracts: ok"
    # The command line, unpacked: it needs no library of Qt's or a display's,
    # runs where no display is, gives the window's lines and the driver's
    # files, says 1 for a file that is no speech file, and man finds its
    # page by name.
    cli="$work/deb/usr/bin/speech-extract"
    ! readelf --dynamic "$cli" | grep -E 'NEEDED.*\[lib(Qt|X11|xcb|wayland|GL)' ||
        { echo "the command line needs a toolkit's library"; exit 1; }
    env -u DISPLAY -u WAYLAND_DISPLAY "$cli" "$work/monster.sou" "$work/out-cli" >"$work/cli-log"
    printf '%s\n' 'Terminator byte not 0! At offset 48679' 'All done! 12 files dumped' | diff -u - "$work/cli-log"
    [ "$(ls "$work/out-cli" | wc -l)" -eq 12 ] || { echo "the command line wrote $(ls "$work/out-cli" | wc -l) files, not 12"; exit 1; }
    for f in "$work"/out-driver/*.wav; do cmp "$f" "$work/out-cli/$(basename "$f")"; done
    status=0
    "$cli" "$entry" "$work/out-text" >/dev/null 2>&1 || status=$?
    [ $status -eq 1 ] || { echo "the command line said $status for a text file, not 1"; exit 1; }
    [ ! -e "$work/out-text" ] || { echo "the command line left the empty folder it made for a text file"; exit 1; }
    MANWIDTH=80 man -M "$work/deb/usr/share/man" speech-extract 2>/dev/null | grep -Eq '^ +speech-extract +- ' ||
        { echo "man finds no page speech-extract"; exit 1; }
    MANWIDTH=80 man -M "$work/deb/usr/share/man" speech-extract 2>/dev/null | grep -qx 'EXAMPLES' ||
        { echo "the page speech-extract has no EXAMPLES"; exit 1; }
    # Both pages are dated as the changelog's newest entry, as man-pages(7) writes a date.
    changed=$(date -u -d "@$SOURCE_DATE_EPOCH" +%F)
    for page in speech-extract speech-extractor; do
        zcat "$work/deb/usr/share/man/man1/$page.1.gz" | grep -Eq "^\.TH [A-Z-]+ 1 $changed " ||
            { echo "the page $page is not dated $changed, as the changelog is"; exit 1; }
    done
    echo "the unpacked command line needs nothing of Qt, extracts without a display, and has its manual page: ok"
    # What a screen reader sees of it, through AT-SPI on a session bus of its own.
    dbus-run-session -- tests/check_atspi_frame.sh "$work/deb/usr/bin/speech-extractor" 2> >(grep -v 'dbus-daemon\|SpiRegistry' >&2)
fi

[ $make_zips = no ] || source scripts/wine-env.sh
for zip in "${zips[@]}"; do
    echo "== $zip"
    diff -u <(printf '%s\n' LICENSE.txt README.txt speech-extract.exe speech-extractor.exe) <(cmake -E tar tf "$zip" | sort)
    name=$(basename "$zip" .zip)
    mkdir "$work/$name" && (cd "$work/$name" && cmake -E tar xf "$root/$zip")
    # Texts for users of Notepad: CRLF on every line, and no Markdown.
    for text in README.txt LICENSE.txt; do
        [ "$(grep -c $'\r$' "$work/$name/$text")" -eq "$(wc -l <"$work/$name/$text")" ] ||
            { echo "$text has lines without CRLF"; exit 1; }
    done
    head -1 "$work/$name/README.txt" | grep -q "^Speech Extractor $version"$'\r$' ||
        { echo "README.txt is not the users' text"; exit 1; }
    ! grep -q '^#\|lintian\|](' "$work/$name/README.txt" || { echo "README.txt holds the developers' text"; exit 1; }
    if [[ $zip == *-win32.zip ]] && [ "$wine_runs_x86" != yes ]; then
        echo "!! the x86 program is not started: $wine_x86_why"
        continue
    fi
    mkdir "$work/alone-$name" && mv "$work/$name/speech-extractor.exe" "$work/alone-$name/"
    mkdir "$work/cli-$name" && mv "$work/$name/speech-extract.exe" "$work/cli-$name/"
    (
        export WINEPREFIX="$work/prefix-$name"
        source scripts/wine-env.sh
        wine "$work/alone-$name/speech-extractor.exe" >/dev/null 2>&1 &
        x_await "$x_main_window" 30 >/dev/null ||
            { echo "the unpacked program opened no window"; exit 1; }
        wineserver -k || true
        # The command line, alone too: the sample's lines and 12 files.
        [ -f "$work/monster.sou" ] || build/tests/make_sample_sou "$work/monster.sou"
        wine "$work/cli-$name/speech-extract.exe" "$(winepath -w "$work/monster.sou")" \
            "$(winepath -w "$work/cli-$name/out")" 2>/dev/null | tr -d '\r' >"$work/cli-$name/log"
        printf '%s\n' 'Terminator byte not 0! At offset 48679' 'All done! 12 files dumped' | diff -u - "$work/cli-$name/log"
        [ "$(ls "$work/cli-$name/out" | wc -l)" -eq 12 ] || { echo "the unpacked command line wrote no 12 files"; exit 1; }
        wineserver -k || true
    )
    echo "the zip holds its four files, and its programs, alone in a fresh prefix, open the window and extract: ok"
done
ls -l dist
