# Sourced by windows.sh and x86-rows.sh: what the Windows programs' rows
# expect, wherever they run.
#   every_system    the window's tests that run on each system it is made
#                   for: the set-up, a run, the error box, and what screen
#                   readers read
#   systems         one row each: Wine's name for the system (XP is winxp64
#                   in a 64-bit prefix), its major version (and minor, for
#                   8.1), the tests to run there; 8.1's only hears what a
#                   screen reader hears, by the live region, which 10 may
#                   leave to UI Automation's notification
#   expected_lines  the driver's output on the sample speech file
# and the helpers below.
every_system='Win32Window.OpensWithItsSetUp:Win32Window.ARunOnThisSystem*:Win32Window.ANameThatIsNoFile*'
every_system+=':Win32Window.ScreenReaders*:*AccessibleTexts*'
systems=(
    "winxp64 5 $every_system:Win32Window.BelowMajorVersionSix*"
    "win7 6 $every_system"
    "win10 10 $every_system"
    "win81 6.3 Win32Window.ScreenReadersSay*"
)
expected_lines=$'Terminator byte not 0! At offset 48679\nAll done! 12 files dumped'

# fault_drives: the fault tests' small drives, in $work: T: takes 64 KiB;
# R: is read-only, with one empty folder, out. Where mounting isn't allowed
# the tests that need them skip. Its mounts go into $mounts.
fault_drives() {
    mkdir "$work/full" "$work/ro"
    if mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
        mounts+=("$work/full")
        ln -sfn "$work/full" "$WINEPREFIX/dosdevices/t:"
        export SPEECH_TEST_FULL_DRIVE=T:
    fi
    if mount -t tmpfs -o size=64k tmpfs "$work/ro" 2>/dev/null; then
        mounts+=("$work/ro")
        mkdir "$work/ro/out"
        mount -o remount,ro "$work/ro"
        ln -sfn "$work/ro" "$WINEPREFIX/dosdevices/r:"
        export SPEECH_TEST_READONLY_DRIVE=R:
    fi
    [ ${#mounts[@]} -eq 2 ] || echo "!! mounting not allowed here: the full-disk and read-only tests skip"
}

# gtest_summary FILE: a GoogleTest program's summary and what failed, from
# its output in FILE: each failure's place and the line that says what.
gtest_summary() {
    tr -d '\r' <"$1" | awk '
        said { print; said = 0; next }
        /: Failure$/ { print; said = 1; next }
        /^\[ *(PASSED|FAILED|SKIPPED) *\]|Which is|Value of|Actual/'
}

# set_system VERSION: the system the prefix tells programs it is, by Wine's
# name for it; with no VERSION, the prefix's own.
set_system() {
    if [ -n "${1:-}" ]; then
        wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$1" /f >/dev/null 2>&1
    else
        wine reg delete 'HKCU\Software\Wine' /v Version /f >/dev/null 2>&1 || true
    fi
}

# gtest_run WHAT OUTPUT PROGRAM [ARG...]: runs the GoogleTest PROGRAM once
# under Wine, its output into OUTPUT; shows its summary and what failed,
# and fails, saying WHAT failed, with the tests' own status.
gtest_run() {
    local what=$1 output=$2 status=0
    shift 2
    # The tests' own status, taken before anything filters their output.
    wine "$@" >"$output" || status=$?
    gtest_summary "$output"
    [ "$status" -eq 0 ] || { echo "$what failed: status $status"; return 1; }
}

# window_row PROGRAM ARCH ROW: the window's tests of PROGRAM (win_ui_tests
# of the build for ARCH) on the system of ROW, one of $systems; shows their
# summary and what failed. The prefix tells programs the system's version.
# Writes its output into $work/table-out.
window_row() {
    local program=$1 arch=$2 version major filter
    read -r version major filter <<<"$3"
    echo "== the window, $arch, on $version"
    set_system "$version"
    gtest_run "the window on $version ($arch)" "$work/table-out" \
        "$program" --os-major="$major" --gtest_filter="$filter"
}

# winpath PATH: the Windows name Wine gives PATH.
winpath() { winepath -w "$1" 2>/dev/null; }

# driver_rows PROGRAM SOURCE OUT [LINUX]: the driver PROGRAM (a build's
# extract_driver.exe) under Wine. On the sample speech file SOURCE into OUT,
# a folder it makes, the driver prints $expected_lines and writes 12 WAVE
# files, byte for byte those of the Linux driver in the folder LINUX when
# one is given; on a missing source (missing.sou beside SOURCE) it ends with
# status 1 and says why. Says what held, or what did not and fails. Its
# output goes into $work/driver-out and $work/driver-err.
driver_rows() {
    local program=$1 source=$2 out=$3 linux=${4:-} status=0 f same=
    mkdir "$out"
    wine "$program" "$(winpath "$source")" "$(winpath "$out")" >"$work/driver-out" || status=$?
    [ "$status" -eq 0 ] || { echo "the driver ended with status $status"; return 1; }
    tr -d '\r' <"$work/driver-out" | diff -u <(printf '%s\n' "$expected_lines") - ||
        { echo "the driver's lines are not the expected ones"; return 1; }
    [ "$(ls "$out" | wc -l)" -eq 12 ] || { echo "expected 12 WAVE files, found $(ls "$out" | wc -l)"; return 1; }
    if [ -n "$linux" ]; then
        for f in "$linux"/*.wav; do
            cmp "$f" "$out/${f##*/}" || { echo "its ${f##*/} is not the Linux driver's"; return 1; }
        done
        same=", byte for byte the Linux driver's"
    fi
    wine "$program" "$(winpath "${source%/*}/missing.sou")" "$(winpath "$out")" \
        2>"$work/driver-err" >/dev/null || status=$?
    [ "$status" -eq 1 ] && grep -q '^Cannot open file "[A-Z]:\\.*missing.sou"\. ' "$work/driver-err" || {
        echo "missing source: status $status, $(tr -d '\r' <"$work/driver-err")"
        return 1
    }
    echo "its lines and 12 files$same; a missing source ends with status 1 and says so: ok"
}

# command_line_row BUILD ARCH SAMPLE [LINUX_OUT]: the command line of the
# build for ARCH (speech-extract.exe) on the sample speech file SAMPLE:
# into a folder named in several scripts that it makes, its lines in UTF-8
# with CRLF through a pipe and the 12 files (LINUX_OUT's, byte for byte,
# when given), status 0; a file that is no speech file, status 1; a missing
# speech file named in several scripts, "speech-extract: " and the error
# box's words on standard error, status 1; no arguments, status 2; and on
# a console of its own its lines, and that error as the console's own
# text. Works in $work.
command_line_row() {
    local build=$1 arch=$2 sample=$3 linux=${4:-} status
    local cli="$build/ui/cli/speech-extract.exe" scripts='ü € 日本 Ж 𝒜' dir="$work/cli-$arch"
    echo "== speech-extract.exe ($arch)"
    mkdir "$dir"
    status=0
    wine "$cli" "$(winpath "$sample")" "$(winpath "$dir")\\Stimmen $scripts" >"$dir/log" 2>"$dir/err" || status=$?
    [ $status -eq 0 ] || { echo "a run: status $status, $(cat "$dir/err")"; return 1; }
    printf '%s\r\n' "${expected_lines%%$'\n'*}" "${expected_lines#*$'\n'}" | cmp - "$dir/log" ||
        { echo "a run printed:"; cat "$dir/log"; return 1; }
    [ "$(ls "$dir/Stimmen $scripts" | wc -l)" -eq 12 ] || { echo "expected 12 WAVE files"; return 1; }
    if [ -n "$linux" ]; then
        for f in "$linux"/*.wav; do
            cmp "$f" "$dir/Stimmen $scripts/${f##*/}" || { echo "its ${f##*/} is not the Linux driver's"; return 1; }
        done
    fi
    printf 'no speech file' >"$dir/text.sou"
    status=0
    wine "$cli" "$(winpath "$dir/text.sou")" "$(winpath "$dir/text")" >"$dir/log" 2>"$dir/err" || status=$?
    [ $status -eq 1 ] && [ "$(tr -d '\r' <"$dir/log")" = 'SOU block missing!' ] ||
        { echo "a file that is no speech file: status $status, $(cat "$dir/log" "$dir/err")"; return 1; }
    local missing
    missing=$(winpath "$dir")"\\nix $scripts.sou"
    status=0
    wine "$cli" "$missing" "$(winpath "$dir/none")" >/dev/null 2>"$dir/err" || status=$?
    local said
    said=$(tr -d '\r' <"$dir/err")
    [ $status -eq 1 ] && [[ $said == "speech-extract: Cannot open file \"$missing\". "?*. ]] && [ "$(wc -l <"$dir/err")" -eq 1 ] &&
        [ ! -e "$dir/none" ] || { echo "a missing speech file: status $status, $said"; return 1; }
    status=0
    wine "$cli" >/dev/null 2>"$dir/err" || status=$?
    [ $status -eq 2 ] && [ "$(head -1 "$dir/err" | tr -d '\r')" = 'speech-extract: missing FILE and DIR' ] ||
        { echo "no arguments: status $status, $(cat "$dir/err")"; return 1; }
    echo "its lines and files through a pipe, in a folder it makes with a name in several scripts; 1 for no speech file and for a missing one, 2 for no arguments: ok"
    # On a console: the same lines, and the same error as the console's own
    # text, the name in every script as it is.
    status=0
    wine "$build/tests/read_console.exe" "$(winpath "$cli")" "$(winpath "$sample")" "$(winpath "$dir")\\Konsole" \
        >"$dir/console" 2>/dev/null || status=$?
    [ $status -eq 0 ] && diff -u <(printf '%s\n' "$expected_lines") "$dir/console" ||
        { echo "a run on a console: status $status"; return 1; }
    status=0
    wine "$build/tests/read_console.exe" "$(winpath "$cli")" "$missing" "$(winpath "$dir/none")" \
        >"$dir/console" 2>/dev/null || status=$?
    [ $status -eq 1 ] && [[ $said == "speech-extract: Cannot open file \"$missing\". "* ]] && diff -u <(printf '%s\n' "$said") "$dir/console" ||
        { echo "a missing speech file on a console: status $status"; return 1; }
    echo "on a console its lines, and a name in several scripts as the console's text: ok"
}
