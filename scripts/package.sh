#!/usr/bin/env bash
# Builds the packages a user installs or unpacks, into dist/, and checks
# them:
#   speech-extract_<version>_<arch>.deb     the command line for Debian
#   speech-extractor_<version>_<arch>.deb   the Qt program for Debian
#   speech-extractor_<version>.dsc          their source package, with its
#   speech-extractor_<version>.tar.xz       tarball
#   speech-extractor-<version>-win64.zip    the Win32 program for x64 Windows
#   speech-extractor-<version>-win32.zip    the Win32 program for x86 Windows
# and writes dist/SHA256SUMS. Debian's tools make the Debian packages from
# debian/ (dpkg-buildpackage, debhelper), CPack the zips. The packages are
# reproducible: the same commit gives the same bytes, whatever the folder,
# the time or the umask, and so does a tree of it without its history (git
# archive). Their times come from the Debian changelog's date
# (SOURCE_DATE_EPOCH), as Debian's own tools take it.
# The checks: lintian finds no error and no warning in the source package
# and the .debs, which hold what they should; the program, unpacked, opens
# its window, runs one extraction and is a frame named with its caption to
# AT-SPI; the command line extracts without a display and needs nothing of
# Qt, and man finds its page. Each zip must hold exactly its four files;
# its window's program, unpacked alone into a fresh Wine prefix, opens its
# window, and its command line extracts.
#   scripts/package.sh [deb|zips] [--checks|--no-checks]
#     deb           the Debian packages alone: needs no Windows toolchain,
#                   Wine or i386; installs what debian/control's
#                   Build-Depends names and nothing else
#     zips          the two zips alone
#     (neither)     all of them, checked, as CI makes them
#     --checks      check what is named too (installs the checks' tools)
#     --no-checks   build only
#   scripts/package.sh --packages   prints the Debian packages CI's run
#                                   (all, checked) installs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export LC_ALL=C.UTF-8
checks=yes make_deb=yes make_zips=yes list=no named=no asked=""
for arg in "$@"; do
    case $arg in
    --packages) list=yes ;;
    --checks) asked=yes ;;
    --no-checks) asked=no ;;
    deb) make_zips=no named=yes ;;
    zips) make_deb=no named=yes ;;
    *) echo "usage: scripts/package.sh [deb|zips] [--checks|--no-checks]" >&2; exit 2 ;;
    esac
done
if [ "$*" != "${*/deb/}" ] && [ "$*" != "${*/zips/}" ]; then make_deb=yes make_zips=yes; fi
# A package named is built for use: its checks' tools are installed only
# when asked for.
[ $named = no ] || checks=no
[ -z "$asked" ] || checks=$asked

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# The Debian packages' build dependencies, by package name, as apt-get
# install takes them: debhelper-compat is debhelper's.
build_depends() {
    awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, "") } on && /^[^ ]/ && !/^Build-Depends:/ { on = 0 }
         on' debian/control | tr ',' '\n' | sed 's/[(<].*//; s/ //g; s/^debhelper-compat$/debhelper/' | grep .
}

# What each package needs to be built, and what its checks need besides;
# dpkg-dev reads the changelog's date for both.
needs=(dpkg-dev)
if [ $make_deb = yes ]; then
    [ $checks = no ] || needs+=(lintian xvfb xdotool x11-utils at-spi2-core dbus libglib2.0-bin man-db binutils
        autopkgtest debootstrap)
fi
if [ $make_zips = yes ]; then
    # The Windows builds configure their tests too: GoogleTest's sources,
    # llvm-readobj and lld for the import checks.
    needs+=(g++-mingw-w64-x86-64 g++-mingw-w64-i686 strip-nondeterminism googletest llvm lld)
    [ $checks = no ] || needs+=(wine wine64 wine32:i386 fonts-wine xvfb xdotool)
fi
if [ $list = yes ]; then
    [ $make_deb = no ] || needs+=($(build_depends))
    echo "${needs[*]}"
    exit 0
fi
if [ $checks = yes ]; then
    # What the checks start (Xvfb, Wine, the program) ends with them, in a
    # namespace of their own. The build alone needs none.
    probe=(unshare --pid --fork --mount-proc --propagation unchanged true)
    [ "$(id -u)" -eq 0 ] || probe=(unshare --user --map-current-user "${probe[@]:1}")
    [ -n "${SPEECH_OWN_NAMESPACE:-}" ] || refused=$("${probe[@]}" 2>&1) || {
        echo "package.sh: the checks run in a namespace of their own, which this system refuses (${refused:-unshare failed}); build the packages without them: scripts/package.sh deb" >&2
        exit 1
    }
    source scripts/own-namespace.sh "$@"
fi
# The user's build of the .debs installs what debian/control's
# Build-Depends names, and dpkg-dev to read it; the checks' and the zips'
# tools come through deps.sh.
apt_locked() {
    # One install at a time, as deps.sh does it.
    (
        exec 7</var/lib/apt/lists
        flock 7
        export DEBIAN_FRONTEND=noninteractive
        $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
        $sudo apt-get -o DPkg::Lock::Timeout=600 -y -qq --no-install-recommends "$@"
    )
}
if [ $checks = yes ] || [ $make_zips = yes ]; then
    scripts/deps.sh "${needs[@]}"
elif ! dpkg-query -W -f='${Status}' dpkg-dev 2>/dev/null | grep -q 'install ok installed'; then
    apt_locked install dpkg-dev
fi
if [ $make_deb = yes ] && ! dpkg-checkbuilddeps >/dev/null 2>&1; then
    echo "Installing the build dependencies of debian/control"
    apt_locked build-dep ./
fi
version=$(dpkg-parsechangelog -SVersion)
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -STimestamp)
export SOURCE_DATE_EPOCH
arch=$(dpkg --print-architecture)
mkdir -p build
rm -rf dist
mkdir -p dist

if [ $make_deb = yes ]; then
    # The source package is made from a copy of the tree's own files.
    rm -rf build/deb
    src=build/deb/speech-extractor-$version
    source scripts/source-tree.sh
    copy_source_tree "$src"
    # noddebs: no debug symbols' packages beside the two.
    (cd "$src" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }noddebs" \
        dpkg-buildpackage -us -uc -tc -j"$(nproc)" >../log 2>&1) || {
        tail -40 build/deb/log
        echo "dpkg-buildpackage failed: build/deb/log"
        exit 1
    }
    debs=(dist/speech-extract_${version}_$arch.deb dist/speech-extractor_${version}_$arch.deb)
    for f in speech-extractor_$version.dsc speech-extractor_$version.tar.xz "${debs[@]#dist/}"; do
        [ -f "build/deb/$f" ] || { echo "missing package $f: $(ls build/deb)"; exit 1; }
        cp "build/deb/$f" dist/
    done
fi

# Only what goes into the zips is built (and what the checks run): CPack
# installs without building every target first.
skip_all=-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
# The file modes CPack gives the zips' entries follow the umask.
umask 022
if [ $checks = yes ]; then
    # The checks make a speech file and run the driver.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $skip_all >/dev/null
    cmake --build build -j"$(nproc)" --target make_sample_sou extract_driver
fi
wins=()
[ $make_zips = no ] || wins=(64 32)
for bits in "${wins[@]}"; do
    toolchain=cmake/mingw-w64-x86_64.cmake
    [ $bits = 32 ] && toolchain=cmake/mingw-w64-i686.cmake
    cmake -S . -B build-win$bits -DCMAKE_TOOLCHAIN_FILE=$toolchain -DCMAKE_BUILD_TYPE=Release \
        -DSPEECH_BUILD_BENCH=OFF $skip_all >/dev/null
    cmake --build build-win$bits -j"$(nproc)" --target speech-extractor speech-extract
    rm -rf "build-win$bits/cpack"
    (cd "build-win$bits" && cpack -B "$root/build-win$bits/cpack" >/dev/null)
    find "build-win$bits/cpack" -maxdepth 1 -type f -name '*.zip' -exec mv {} dist/ \;
done
zips=()
[ $make_zips = no ] || zips=(dist/speech-extractor-${version}-win64.zip dist/speech-extractor-${version}-win32.zip)
for p in "${zips[@]}"; do
    [ -f "$p" ] || { echo "missing package $p: $(ls dist)"; exit 1; }
done

# strip-nondeterminism sorts each zip's entries, sets their times to the
# changelog's date and makes their modes and extra fields the same
# everywhere, as debhelper does it for the .debs' files.
for zip in "${zips[@]}"; do
    strip-nondeterminism -t zip -T "$SOURCE_DATE_EPOCH" "$zip"
done
(cd dist && sha256sum -- $(ls -- *.dsc *.tar.xz *.deb *.zip 2>/dev/null) >SHA256SUMS)
cat dist/SHA256SUMS
# Which commit dist/ holds, for reproduce.sh, when it holds them all; none
# when the tree had changes or has no history.
if [ $make_deb = yes ] && [ $make_zips = yes ] && git rev-parse --git-dir >/dev/null 2>&1 &&
    [ -z "$(git status --porcelain --untracked-files=no)" ]; then
    git rev-parse HEAD >build/packaged-commit
else
    rm -f build/packaged-commit
fi
[ $checks = yes ] || exit 0

work=$(mktemp -d)
testbed=""
cleanup() {
    kill ${qt_app:-} 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    kill ${xvfb:-} 2>/dev/null || true
    # The testbed's mounts first, and nothing on another file system.
    [ -z "$testbed" ] || umount -R "$testbed/dev" "$testbed/proc" "$testbed/tmp" 2>/dev/null || true
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

if [ $make_deb = yes ]; then
    echo "== ${debs[*]} and their source package"
    changes=build/deb/speech-extractor_${version}_$arch.changes
    lintian --fail-on error,warning "$changes" 2> >(grep -v 'root privileges' >&2) ||
        { echo "lintian reports an error or a warning"; exit 1; }
    cli_deb=${debs[0]} deb=${debs[1]}
    dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || { echo "dependencies not worked out"; exit 1; }
    ! dpkg-deb -f "$cli_deb" Depends | grep -E 'libqt|libx11|libxcb|libwayland|libgl' ||
        { echo "the command line's package depends on a toolkit"; exit 1; }
    recommends="qt6-gtk-platformtheme, qt6-translations-l10n, qt6-wayland"
    [ "$(dpkg-deb -f "$deb" Recommends)" = "$recommends" ] ||
        { echo "the package does not recommend $recommends: '$(dpkg-deb -f "$deb" Recommends)'"; exit 1; }
    [ -z "$(dpkg-deb -f "$cli_deb" Recommends)" ] || { echo "the command line's package recommends something"; exit 1; }
    expected=(
        ./usr/bin/speech-extract
        ./usr/share/doc/speech-extract/changelog.gz
        ./usr/share/doc/speech-extract/copyright
        ./usr/share/lintian/overrides/speech-extract
        ./usr/share/man/man1/speech-extract.1.gz
    )
    diff -u <(printf '%s\n' "${expected[@]}" | sort) <(dpkg-deb -c "$cli_deb" | awk '$1 !~ /^d/ {print $6}' | sort)
    expected=(
        ./usr/bin/speech-extractor
        ./usr/share/applications/org.example.SpeechExtractor.desktop
        ./usr/share/doc/speech-extractor/changelog.gz
        ./usr/share/doc/speech-extractor/copyright
        ./usr/share/lintian/overrides/speech-extractor
    )
    for size in 16 24 32 48 64 128 256; do
        expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/speech-extractor.png")
    done
    expected+=(./usr/share/man/man1/speech-extractor.1.gz)
    expected+=(./usr/share/metainfo/org.example.SpeechExtractor.metainfo.xml)
    diff -u <(printf '%s\n' "${expected[@]}" | sort) <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
    # The source package unpacks to the tree it was made from, but for git's
    # own files, which dpkg-source leaves out.
    dpkg-source -q -x "dist/speech-extractor_$version.dsc" "$work/source" >/dev/null
    diff -r -x .gitignore -x .gitattributes "$src" "$work/source" || { echo "the source package does not hold the tree"; exit 1; }

    dpkg-deb -x "$cli_deb" "$work/deb"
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

    # autopkgtest, as Debian runs the packages' own tests (debian/tests):
    # installed with what the tests name into a fresh Debian of this
    # release (debootstrap, minbase), entered with chroot in this script's
    # namespace. It needs root.
    if [ "$(id -u)" -ne 0 ]; then
        [ "${CI:-}" != true ] || { echo "autopkgtest needs root for its testbed"; exit 1; }
        echo "!! no autopkgtest: its testbed needs root"
    else
        suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
        archive() {
            apt-get indextargets --format '$(REPO_URI)' "Label: $1" 'Created-By: Packages' 2>/dev/null | head -1
        }
        mirror=$(archive Debian) security=$(archive Debian-Security)
        [ -n "$mirror" ] || { echo "autopkgtest: apt is set up with no Debian archive"; exit 1; }
        testbed=$work/testbed
        debootstrap --variant=minbase "$suite" "$testbed" "$mirror" >"$work/debootstrap.log" 2>&1 ||
            { tail -5 "$work/debootstrap.log"; echo "autopkgtest: debootstrap made no testbed"; exit 1; }
        {
            echo "deb $mirror $suite main"
            echo "deb $mirror $suite-updates main"
            [ -z "$security" ] || echo "deb $security $suite-security main"
        } >"$testbed/etc/apt/sources.list"
        cp /etc/resolv.conf "$testbed/etc/resolv.conf" 2>/dev/null || true
        mount -t proc proc "$testbed/proc"
        mount --rbind /dev "$testbed/dev"
        mount --make-rslave "$testbed/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$testbed/tmp"
        # The command line alone, installed on a fresh system, brings no other
        # package.
        cp "$cli_deb" "$testbed/root/"
        brings=$(chroot "$testbed" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
            apt-get install -s "/root/${cli_deb##*/}" | sed -n 's/^Inst \([^ ]*\).*/\1/p' | xargs)
        [ "$brings" = speech-extract ] ||
            { echo "the command line alone, on a fresh $suite, installs: $brings"; exit 1; }
        echo "the command line alone installs no other package on a fresh $suite: ok"
        autopkgtest -q -U --summary-file "$work/autopkgtest.summary" "${debs[@]}" "$src/" -- chroot "$testbed" \
            >"$work/autopkgtest.log" 2>&1 || {
            tail -40 "$work/autopkgtest.log"
            echo "autopkgtest failed"
            exit 1
        }
        cat "$work/autopkgtest.summary"
        echo "autopkgtest passes for both packages: ok"
    fi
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
