#!/usr/bin/env bash
# What a screen reader on Linux sees of the window: started on the X display
# in $DISPLAY with accessibility on, the program's top level must be, through
# AT-SPI, a "frame" named with the window's caption.
#   dbus-run-session -- check_atspi_frame.sh PROGRAM
set -euo pipefail
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
"$1" >/dev/null 2>&1 &
app=$!
trap 'kill $app 2>/dev/null || true' EXIT

# The accessibility bus, then the program's root among the registry's
# applications once it has registered.
bus=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress |
    sed -E "s/^\('(.*)',\)$/\1/")
atspi() { gdbus call --address "$bus" --dest "$1" --object-path "$2" --method "$3" "${@:4}"; }
# While the registry is still starting the call fails: it is asked again.
apps=
asked=0
for _ in $(seq 100); do
    asked=$((asked + 1))
    apps=$(atspi org.a11y.atspi.Registry /org/a11y/atspi/accessible/root org.a11y.atspi.Accessible.GetChildren 2>&1) ||
        true
    grep -q objectpath <<<"$apps" && break
    sleep 0.2
done
echo "the registry was asked $asked time(s) before it listed the program"
name=$(sed -nE "s/^\(\[\('([^']*)'.*/\1/p" <<<"$apps")
[ -n "$name" ] || { echo "the program never registered with AT-SPI: $apps"; exit 1; }
top=$(atspi "$name" /org/a11y/atspi/accessible/root org.a11y.atspi.Accessible.GetChildAtIndex 0)
path=$(sed -nE "s/.*objectpath '([^']*)'.*/\1/p" <<<"$top")
role=$(atspi "$name" "$path" org.a11y.atspi.Accessible.GetRoleName)
caption=$(atspi "$name" "$path" org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible Name)
[ "$role" = "('frame',)" ] || { echo "AT-SPI role of the top level: $role, not frame"; exit 1; }
[ "$caption" = "(<'Brinmoor Vadaze Speech Extractor'>,)" ] || { echo "AT-SPI name of the top level: $caption"; exit 1; }
echo "AT-SPI sees the window as a frame named with its caption: ok"
