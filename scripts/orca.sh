#!/usr/bin/env bash
# What Orca itself says of the window's runs, by Orca's own debug log: the
# Linux window under Xvfb with a window manager (openbox), Orca with its
# speech through speech-dispatcher to espeak-ng into PulseAudio's null
# sink, and a person's keys (xdotool): a run through both dialogs, a run on
# a file that is no speech file, then keys typed into the log. Orca must
# have spoken each run's last line once after its run, and nothing of
# either while the keys were typed. Qt announces from 6.8 on, so this runs
# where Qt is 6.8 or later (Debian 13, Orca 48); elsewhere it says so, and
# under CI fails.
#   scripts/orca.sh              builds the window in build/ if need be
#   scripts/orca.sh --packages   the Debian packages it installs
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
packages=(orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng pulseaudio openbox xdotool xvfb dbus
    at-spi2-core)
[ "${1:-}" != --packages ] || { echo "${packages[*]}"; exit 0; }
# Orca, the speech server, the sound server, the window manager and the
# program end with the script.
source scripts/own-namespace.sh "$@"

scripts/deps.sh "${packages[@]}"
qt=$(pkg-config --modversion Qt6Widgets 2>/dev/null || echo 0)
if ! printf '6.8\n%s\n' "$qt" | sort -V -C; then
    echo "!! Qt $qt has no announcements: Orca has nothing to say at a run's end"
    [ -z "${CI:-}" ] || exit 1
    exit 0
fi
start=$SECONDS
cmake -S . -B build -DSPEECH_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target speech-extractor make_sample_sou >/dev/null
program=$PWD/build/ui/qt/speech-extractor

source scripts/xvfb.sh
session_work
start_xvfb 1280x1024x24
openbox >/dev/null 2>&1 &

build/tests/make_sample_sou "$work/monster.sou"
printf 'no speech here\n' >"$work/other.sou"
mkdir "$work/out"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME/.config/speech-dispatcher" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Speech to espeak-ng, its sound into a sink that plays nothing.
cat >"$HOME/.config/speech-dispatcher/speechd.conf" <<'CONF'
AudioOutputMethod "pulse"
DefaultModule espeak-ng
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
CONF
orca_log=$work/orca.log

session() {
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=file:"$work/pulse.log" \
        --load="module-native-protocol-unix" --load="module-null-sink sink_name=silence" 2>/dev/null &
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.1; done
    [ -S "$XDG_RUNTIME_DIR/pulse/native" ] || { echo "PulseAudio did not come up:"; cat "$work/pulse.log"; return 1; }
    # Orca's debug file is written as it goes only where it is a terminal:
    # elsewhere Python holds back 8 KiB of it. So Orca runs on a terminal
    # of its own, which takes the debug output, and script writes what
    # that terminal shows into the log as it comes.
    script -qfec 'orca --replace --debug-file=/dev/tty' "$orca_log" </dev/null >"$work/orca.out" 2>&1 &
    # How often Orca has said TEXT, an utterance of its own; with
    # --begins, an utterance that begins with it.
    spoken() {
        local end="'"
        [ "$1" != --begins ] || { end=; shift; }
        grep -cF "SPEECH OUTPUT: '$1$end" "$orca_log" 2>/dev/null || true
    }
    # Waits up to 30 s for Orca to have said it N times in all.
    await_spoken() {
        local n=${*: -1}
        for _ in $(seq 300); do
            [ "$(spoken "${@:1:$#-1}")" -ge "$n" ] && return 0
            sleep 0.1
        done
        echo "Orca never said '${*: -2:1}' $n times; what it said:"
        grep -F 'SPEECH OUTPUT:' "$orca_log" | tail -n 40 || cat "$work/orca.out"
        return 1
    }
    # Does KEYS and waits for Orca to say what begins with TEXT once more.
    key_then() {
        local n
        n=$(spoken --begins "$2")
        xdotool key "$1"
        await_spoken --begins "$2" $((n + 1))
    }
    await_spoken --begins 'Screen reader on' 1
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$program" >/dev/null 2>&1 &
    x_await "$x_main_window" 30 >/dev/null
    # Once Orca has said the log's name, the log has the focus, in the
    # window that has the keyboard's.
    await_spoken --begins 'Log' 1
    # Space presses the button, which has the focus; each dialog takes a
    # name typed and Return.
    run_by_keys() {
        xdotool key space
        x_await '^Open' 30 >/dev/null
        sleep 0.5
        xdotool type --delay 10 "$1"
        xdotool key Return
        x_await '^Choose a folder' 30 >/dev/null
        sleep 0.5
        xdotool key ctrl+a
        xdotool type --delay 10 "$work/out"
        xdotool key Return
    }
    line='All done! 12 files dumped' other_line='SOU block missing!'
    # The log has the focus at first; Tab goes to the button, where it is
    # given back after each run.
    key_then Tab 'Select the monster.sou file'
    run_by_keys "$work/monster.sou"
    await_spoken "$line" 1
    run_by_keys "$work/other.sou"
    await_spoken "$other_line" 1
    # Into the log, and keys typed there. Tab to the button again: once
    # Orca has said so, it has said all that the typing made it say. What
    # it reads of the log's lines as the focus comes (the line at the
    # caret, with a full stop) is no utterance of either line alone.
    key_then shift+Tab 'Log'
    before=$(wc -l <"$orca_log")
    xdotool type --delay 50 typed
    key_then Tab 'Select the monster.sou file'
    # Counted over the whole log once all is said: a run's line said again
    # later is a second time too.
    said_line=$(spoken "$line") said_other=$(spoken "$other_line")
    while_typing=$(tail -n +"$((before + 1))" "$orca_log" |
        grep -cF -e "SPEECH OUTPUT: '$line'" -e "SPEECH OUTPUT: '$other_line'" || true)
    [ "$said_line" -eq 1 ] && [ "$said_other" -eq 1 ] && [ "$while_typing" -eq 0 ] || {
        echo "Orca said '$line' $said_line times and '$other_line' $said_other times in all, either of them $while_typing times while keys were typed; what it said:"
        grep -F 'SPEECH OUTPUT:' "$orca_log"
        return 1
    }
    grep -F -e "SPEECH OUTPUT: '$line'" -e "SPEECH OUTPUT: '$other_line'" "$orca_log" | tr -d '\r'
    echo "Orca said '$line' once after the run, '$other_line' once after the other file, and neither while keys were typed into the log: ok"
}
export -f session
export work orca_log program x_main_window
export -f x_await
dbus-run-session -- bash -c 'set -euo pipefail; session'
echo "== Orca's check took $((SECONDS - start)) s"
