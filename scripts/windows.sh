#!/usr/bin/env bash
# Cross-builds both Windows programs, x64 and x86 (the Win32 window, one
# self-contained .exe each), with the core's tests and the drivers, using
# mingw-w64; then runs under Wine, headless on Xvfb:
#   - the tests (with small drives mapped for the fault tests) and the
#     import check, which holds each program to what XP has;
#   - the window on each system version the programs are made for (XP, 7,
#     10), from one table;
#   - the window at 144 DPI;
#   - the driver end to end;
#   - the command line end to end, through a pipe and on a console;
#   - each program copied alone into a fresh prefix set to XP, driven like
#     a user with xdotool through the file dialog and the browse dialog;
#   - a real OLE drag from another program onto the window.
# The x86 program runs natively where the kernel runs 32-bit code. Where it
# doesn't, or with SPEECH_X86_GUEST=1, its rows run in an emulated x86-64
# machine (x86-guest.sh, x86-rows.sh): its tests, the window on XP and 10
# through the real dialogs, the error box, the driver against the Linux
# driver. SPEECH_X86_GUEST=never (the Debian 13 chroot's stage, after the
# host's stage ran them) runs no guest: there the x86 rows run natively or
# not at all, which it says.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# UTF-8 whatever the caller's locale: Wine maps names by it (wine-env.sh).
export LC_ALL=C.UTF-8
packages=(g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 wine32:i386 googletest xvfb xdotool fonts-wine llvm lld)
# --packages: the Debian packages it installs, and nothing else.
[ "${1:-}" != --packages ] || { echo "${packages[*]}"; exit 0; }
# What it starts (Xvfb, Wine, the program) ends with it.
source scripts/own-namespace.sh "$@"

scripts/deps.sh "${packages[@]}"
mkdir -p build-wine
source scripts/wine-env.sh
declare -A toolchain=([x64]=cmake/mingw-w64-x86_64.cmake [x86]=cmake/mingw-w64-i686.cmake)
declare -A build=([x64]=build-win64 [x86]=build-win32)
for arch in x64 x86; do
    echo "== build $arch"
    cmake -S . -B "${build[$arch]}" -DCMAKE_TOOLCHAIN_FILE="${toolchain[$arch]}" -DCMAKE_BUILD_TYPE=Release \
        -DSPEECH_BUILD_BENCH=OFF -DSPEECH_WERROR=ON -DWINE="$root/scripts/wine-loader.sh" >/dev/null
    cmake --build "${build[$arch]}" -j"$(nproc)"
done

# The prefix's own system, whatever version a run cut short left set.
source scripts/win-rows.sh
set_system
# Each program goes to the loader of its width, Wine's tools to the 64-bit one.
for row in "build-win64/ui/win32/speech-extractor.exe /usr/lib/wine/wine64" \
    "build-win32/ui/win32/speech-extractor.exe /usr/lib/wine/wine" "winepath /usr/lib/wine/wine64"; do
    read -r program loader <<<"$row"
    [ "$(wine --loader-for "$program")" = "$loader" ] || { echo "$program would not go to $loader"; exit 1; }
done
arches=(x64)
if [ "$x86_in_guest" = yes ]; then
    echo "== the x86 rows: in an emulated x86-64 machine ($x86_guest_why)"
elif [ "$wine_runs_x86" = yes ]; then
    arches+=(x86)
    echo "== the x86 rows: natively"
else
    echo "!! the x86 rows are not run: $wine_x86_why, and no guest is asked for here"
fi
# The x86 build's imports, where its tests don't run here.
[[ " ${arches[*]} " == *" x86 "* ]] || ctest --test-dir build-win32 -R imports --output-on-failure

work=$(mktemp -d "$root/build-wine/run.XXXXXX")
mounts=()
cleanup() {
    wineserver -k 2>/dev/null || true
    for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null || true; done
    rm -f "$WINEPREFIX/dosdevices/t:" "$WINEPREFIX/dosdevices/r:" "$WINEPREFIX/dosdevices/s:"
    rm -rf "$work"
    kill "${wine_xvfb:-}" 2>/dev/null || true
}
trap cleanup EXIT

fault_drives

for arch in "${arches[@]}"; do
    echo "== tests $arch"
    ctest --test-dir "${build[$arch]}" --output-on-failure --timeout 300
done

# The window on each system it is made for.
for arch in "${arches[@]}"; do
    for row in "${systems[@]}"; do
        window_row "${build[$arch]}/tests/win_ui_tests.exe" "$arch" "$row"
    done
done
set_system

echo "== the window at 144 DPI"
(
    export WINEPREFIX="$root/build-wine/prefix-144" WINE_DPI=144
    source scripts/wine-env.sh
    for arch in "${arches[@]}"; do
        wine "${build[$arch]}/tests/win_ui_tests.exe" --dpi=144 \
            --gtest_filter='Win32Window.OpensWithItsSetUp:Win32Window.TheButtonWidens*:Win32Window.ADpiChange*'
    done
    wineserver -k || true
)

wine build-win64/tests/make_sample_sou.exe "$(winpath "$work/monster.sou")"
if [ -x build/tests/extract_driver ]; then
    mkdir "$work/out-linux"
    build/tests/extract_driver "$work/monster.sou" "$work/out-linux" | diff -u <(printf '%s\n' "$expected_lines") -
fi

for arch in "${arches[@]}"; do
    echo "== extract_driver.exe ($arch) under Wine"
    out="$work/out-driver-$arch"
    linux=
    [ ! -d "$work/out-linux" ] || linux=$work/out-linux
    driver_rows "${build[$arch]}/tests/extract_driver.exe" "$work/monster.sou" "$out" "$linux"
    for f in "$out"/*.wav; do sox --i "$f" >/dev/null; done
    echo "sox reads its 12 files back: ok"

    # What Linux lays where a WAVE file goes, seen by Wine: a symbolic link
    # to a file outside the folder, one that leads nowhere, a hard link and
    # a FIFO, one run each. Nothing outside the folder changes or appears.
    # A hard link is replaced. Wine shows a symbolic link as the file it
    # leads to (and would delete that file for it), and can't say what a
    # FIFO is: the program leaves such a name alone and the run ends with
    # "File exists".
    links="$work/links-$arch"
    mkdir "$links"
    for kind in symlink dangling hardlink fifo; do
        rm -rf "${links:?}"/*
        mkdir "$links/out"
        printf keep >"$links/file"
        case $kind in
        symlink) ln -s "$links/file" "$links/out/2.wav" ;;
        dangling) ln -s "$links/new" "$links/out/2.wav" ;;
        hardlink) ln "$links/file" "$links/out/2.wav" ;;
        fifo) mkfifo "$links/out/2.wav" ;;
        esac
        status=0
        timeout 60 wine "${build[$arch]}/tests/extract_driver.exe" \
            "$(winpath "$work/monster.sou")" "$(winpath "$links/out")" >/dev/null 2>"$work/err" || status=$?
        [ "$(cat "$links/file")" = keep ] && [ "$(ls "$links")" = $'file\nout' ] ||
            { echo "$kind: the run reached outside its folder: $(ls "$links")"; exit 1; }
        f="$links/out/2.wav"
        if [ $status -eq 0 ]; then
            [ -f "$f" ] && [ ! -L "$f" ] && [ "$(stat -c %h "$f")" -eq 1 ] || { echo "$kind: 2.wav was not made anew"; exit 1; }
            [ ! -d "$work/out-linux" ] || cmp "$f" "$work/out-linux/2.wav"
            echo "$kind: replaced"
        elif [ $kind != hardlink ] && { [ -L "$f" ] || [ -p "$f" ]; } && grep -q '2\.wav"\. .*exists' "$work/err"; then
            echo "$kind: left alone, the run ends with: $(tr -d '\r' <"$work/err")"
        else
            echo "$kind: status $status, $(cat "$work/err")"
            exit 1
        fi
    done
    echo "nothing outside the folder changes, whatever stands where a WAVE file goes: ok"

    # A folder reached through a link is the folder's own: a second run into
    # it replaces its files, whether its parent is a Unix link or it is on a
    # drive letter of its own (a dosdevices link, as a mapped drive or a
    # SUBST drive gives one).
    real="$work/real-$arch"
    mkdir -p "$real/out"
    ln -s "$real" "$work/linked-$arch"
    ln -sfn "$real" "$WINEPREFIX/dosdevices/s:"
    for way in "a parent that is a link:$(winpath "$work/linked-$arch/out")" 'a drive of its own:S:\out'; do
        rm -f "$real"/out/*
        for run in first second; do
            status=0
            wine "${build[$arch]}/tests/extract_driver.exe" "$(winpath "$work/monster.sou")" "${way#*:}" \
                2>"$work/err" | tr -d '\r' >"$work/log" || status=$?
            [ $status -eq 0 ] && diff -q <(printf '%s\n' "$expected_lines") "$work/log" >/dev/null || {
                echo "${way%%:*}, $run run: status $status, $(tr -d '\r' <"$work/err")"
                exit 1
            }
        done
        [ "$(ls "$real/out" | wc -l)" -eq 12 ] || { echo "${way%%:*}: expected 12 WAVE files"; exit 1; }
        [ ! -d "$work/out-linux" ] || for f in "$work"/out-linux/*.wav; do cmp "$f" "$real/out/$(basename "$f")"; done
        echo "${way%%:*}: the second run replaced the files: ok"
    done
    rm -f "$WINEPREFIX/dosdevices/s:"
done
# The command line, through a pipe and on a console.
for arch in "${arches[@]}"; do
    command_line_row "${build[$arch]}" "$arch" "$work/monster.sou" "$linux"
done
wineserver -k || true

source scripts/xvfb.sh
# The probe only looks at the window from outside, so the x64 one serves
# both programs.
probe=build-win64/tests/win_probe.exe
# Waits for a visible window whose name matches, up to 30 s; prints its id.
await() { x_await "$1" 30; }
# Waits until the window's log holds N lines (default 1) that match; leaves
# the log in $work/window-log.
await_log() {
    for _ in $(seq 150); do
        wine "$probe" 2>/dev/null | tr -d '\r' >"$work/window-log" || true
        [ "$(grep -c "$1" "$work/window-log")" -ge "${2:-1}" ] && return 0
        sleep 0.2
    done
    echo "the log never showed '$1' ${2:-1} times:"
    cat "$work/window-log"
    return 1
}
# Presses the left button at x1,y1, moves in steps to x2,y2 and lets go there.
drag() {
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    for i in $(seq 10); do
        xdotool mousemove $(($1 + ($3 - $1) * i / 10)) $(($2 + ($4 - $2) * i / 10))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
}
# The browse dialog opens on its root, the desktop's folder, with the one
# folder below it (or on that folder, its last choice): down to it, and
# confirm.
pick_in_browse_dialog() {
    await '^Browse for Folder$' >/dev/null
    sleep 0.5
    xdotool key Down
    sleep 0.3
    xdotool key Return
}
# Clicks the button of the program's window ($main).
click_button() {
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove $((X + 150)) $((Y + 40)) click 1
}
# Types TEXT into the dialog named NAME once it is there, and confirms.
answer_dialog() {
    await "$1" >/dev/null
    sleep 0.5
    xdotool type --delay 10 "$2"
    xdotool key Return
}
# Drags [--move] FILE... from drag_source onto the window's log ($main);
# prints how the drop ended, "copy", "move" or "none".
drag_onto_window() {
    wine "${build[$arch]}/tests/drag_source.exe" "$@" >"$work/drag" 2>/dev/null &
    local from
    from=$(await '^Drag source$')
    eval "$(xdotool getwindowgeometry --shell "$main")"
    local to_x=$((X + WIDTH / 2)) to_y=$((Y + HEIGHT - 40))
    eval "$(xdotool getwindowgeometry --shell "$from")"
    drag $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "$to_x" "$to_y"
    for _ in $(seq 50); do [ -s "$work/drag" ] && break; sleep 0.2; done
    tr -d '\r' <"$work/drag"
}
stars=$(printf '*%.0s' $(seq 48))

for arch in "${arches[@]}"; do
    echo "== speech-extractor.exe ($arch) alone in a fresh prefix set to XP, driven with xdotool"
    (
        export WINEPREFIX="$work/prefix-$arch"
        source scripts/wine-env.sh
        set_system winxp64
        # The desktop's folder, the browse dialog's root, is a folder of the
        # prefix's own rather than a link to the home folder.
        desktop="$WINEPREFIX/drive_c/users/$(id -un)/Desktop"
        [ -L "$desktop" ] && rm "$desktop"
        mkdir -p "$desktop/speech-out"
        wineserver -w
        mkdir "$work/app-$arch"
        cp "${build[$arch]}/ui/win32/speech-extractor.exe" "$work/app-$arch/"
        wine "$work/app-$arch/speech-extractor.exe" >/dev/null 2>&1 &

        sample=$(winpath "$work/monster.sou")
        main=$(await "$x_main_window")
        click_button
        answer_dialog '^Open$' "$sample"
        pick_in_browse_dialog
        await_log '^All done!'
        printf '%s\n' "$stars" "Opened $sample" "$expected_lines" >"$work/expected-tail"
        tail -n 4 "$work/window-log" | diff -u "$work/expected-tail" -
        [ "$(wc -l <"$work/window-log")" -eq 11 ] || { echo "expected the 7 lines of the log's start and 4 of the run"; exit 1; }
        [ "$(ls "$desktop/speech-out" | wc -l)" -eq 12 ] || { echo "expected 12 WAVE files"; exit 1; }
        for f in "$work/out-driver-$arch"/*.wav; do cmp "$f" "$desktop/speech-out/$(basename "$f")"; done
        if [ -d "$work/out-linux" ]; then
            for f in "$work"/out-linux/*.wav; do cmp "$f" "$desktop/speech-out/$(basename "$f")"; done
        fi
        echo "a click, a file typed and a folder picked in the browse dialog give the log and the 12 files of the Linux program: ok"
        if [ -n "${SCREENSHOT:-}" ] && [ "$arch" = x64 ]; then
            eval "$(xdotool getwindowgeometry --shell "$main")"
            xwd -root -silent | convert xwd:- -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SCREENSHOT"
        fi

        echo "== a real OLE drag from another program onto the window ($arch)"
        effect=$(drag_onto_window "$sample" "$sample")
        [ "$effect" = none ] || { echo "two files were taken: $effect"; exit 1; }
        sleep 1
        wine "$probe" | tr -d '\r' | diff -u "$work/window-log" -
        echo "a drag of two files is refused and starts nothing: ok"
        effect=$(drag_onto_window --move "$sample")
        [ "$effect" = none ] || { echo "a file offered only to be moved was taken: $effect"; exit 1; }
        sleep 1
        wine "$probe" | tr -d '\r' | diff -u "$work/window-log" -
        echo "a drag that offers a move alone is refused and starts nothing: ok"
        effect=$(drag_onto_window "$sample")
        [ "$effect" = copy ] || { echo "one file was not taken: $effect"; exit 1; }
        pick_in_browse_dialog
        await_log '^All done!' 2
        tail -n 4 "$work/window-log" | diff -u "$work/expected-tail" -
        echo "a drag of one file starts a run at its header lines: ok"
        wineserver -k || true
    )
done

# Windows looks beside a program first for every DLL that is no KnownDLL,
# and a portable program is unpacked where downloads land. Stand-ins for
# such DLLs that the program uses (the common controls, which it imports
# through its manifest, and Active Accessibility and UI Automation, which
# it loads itself)
# go beside it, and Wine is told to prefer what lies beside a program for
# their names, as Windows does. A program that loads them by name shows
# that the planting takes; the program itself, started and run through
# both dialogs and asked by a screen reader, must load none of them.
planted=(oleacc.dll comctl32.dll uiautomationcore.dll)
for arch in "${arches[@]}"; do
    echo "== DLLs planted beside speech-extractor.exe ($arch)"
    (
        # At 10 settings, where it loads UI Automation too.
        set_system win10
        plant="$work/plant-$arch"
        mkdir -p "$plant/out"
        cp "${build[$arch]}/ui/win32/speech-extractor.exe" "$plant/"
        cp "${build[$arch]}"/tests/planted/* "$plant/"
        native=$(IFS=,; echo "${planted[*]%.dll}")
        export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$native=n,b"
        wine "$plant/load_by_name.exe" "${planted[@]}" >/dev/null
        for dll in "${planted[@]}"; do
            [ -e "$plant/$dll.loaded" ] || { echo "a program that loads $dll by name did not get the planted one"; exit 1; }
        done
        rm "$plant"/*.loaded
        wine "$plant/speech-extractor.exe" >/dev/null 2>&1 &
        main=$(await "$x_main_window")
        click_button
        answer_dialog '^Open$' "$(winpath "$work/monster.sou")"
        answer_dialog '^Choose a folder to save the speech files into$' "$(winpath "$plant/out")"
        await_log '^All done!'
        [ "$(ls "$plant/out" | wc -l)" -eq 12 ] || { echo "expected 12 WAVE files"; exit 1; }
        note=$(wine "$probe" --note | tr -d '\r') || true
        wineserver -k || true
        loaded=$(cd "$plant" && ls -- *.loaded 2>/dev/null) || true
        [ -z "$loaded" ] || { echo "the program loaded a planted DLL:" $loaded; exit 1; }
        [ "$note" = "Then choose where to save the files" ] || { echo "a screen reader read the note as '$note'"; exit 1; }
        echo "started, run through both dialogs and read by a screen reader, it loaded no planted DLL: ok"
    )
done
set_system

if [ "$x86_in_guest" = yes ]; then
    # What the guest compares its runs with, and where it leaves its
    # screenshots: a folder of ours inside the project, which the guest sees
    # read-only but for this one.
    guest="$work/guest"
    mkdir -p "$guest/in" "$guest/out"
    cp "$work/monster.sou" "$guest/in/"
    [ ! -d "$work/out-linux" ] || cp -r "$work/out-linux" "$guest/in/"
    scripts/x86-guest.sh "$guest" scripts/x86-rows.sh /mnt/run/in /mnt/run/out
    # SPEECH_X86_SHOTS=DIR: the guest's screenshots of the x86 window, as
    # DIR/x86-window-winxp64.png and x86-window-win10.png.
    if [ -n "${SPEECH_X86_SHOTS:-}" ]; then
        scripts/deps.sh imagemagick >/dev/null
        mkdir -p "$SPEECH_X86_SHOTS"
        for version in winxp64 win10; do
            eval "$(cat "$guest/out/window-$version.geometry")"
            convert "xwd:$guest/out/window-$version.xwd" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
                "$SPEECH_X86_SHOTS/x86-window-$version.png"
        done
    fi
fi
