#!/usr/bin/python3
# What a screen reader hears of the window's runs: an AT-SPI listener on
# the session's accessibility bus takes every announcement the program
# makes while a person runs it by clicks (through desktop.py, as the
# Wayland stage does) and types into its log.
#   announcements.py PROGRAM DESKTOP_PY SOURCE OTHER OUT LINE OTHER_LINE
# Two runs into the folder OUT: the speech file SOURCE, whose last line
# must be LINE, then OTHER, whose last must be OTHER_LINE; between them the
# user types into the log. Each run must be announced once, politely, on
# the log, with its last line; the typing, never; nothing more within a
# few seconds of the last. Exit 0 when so, 1 when not, 2 when what it waits
# for never comes.
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

Wait = 20.0  # s
# After the last run's announcement it listens on this long for one more:
# a run announced twice says it again at once.
Settle = 3.0  # s
Typed = "typed"
Button = "Select the monster.sou file"
FolderTitle = "Choose a folder to save the speech files into"

events = []  # (kind, text, politeness, role, name) in the order heard


def fail(status, why):
    print(f"announcements.py: {why}", file=sys.stderr)
    print("heard:", *(f"  {e}" for e in events), sep="\n", file=sys.stderr)
    sys.exit(status)


def heard(event):
    try:
        role, name = event.source.getRoleName(), event.source.name
    except Exception:
        role, name = "?", "?"
    if event.type == "object:announcement":
        events.append(("announcement", event.any_data, event.detail1, role, name))
    elif event.type.startswith("object:text-changed:insert"):
        events.append(("insert", event.any_data, None, role, name))


def pump_until(what, done):
    context = GLib.MainContext.default()
    end = time.monotonic() + Wait
    while not done():
        if time.monotonic() > end:
            fail(2, f"{what} within {Wait:g} s")
        if not context.iteration(False):
            time.sleep(0.01)


def listen(seconds):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def desktop(*args):
    # The listener hears on while desktop.py acts.
    step = subprocess.Popen([sys.executable, desktop_py, *args])
    pump_until(f"desktop.py {' '.join(args)} did not end", lambda: step.poll() is not None)
    if step.returncode != 0:
        fail(step.returncode, f"desktop.py {' '.join(args)} failed")


def announcements():
    return [e for e in events if e[0] == "announcement"]


def run(source, line, count):
    # Waits for the run's own announcement, whatever else comes first.
    start = len(events)
    desktop("press", str(app.pid), Button)
    desktop("fill", str(app.pid), "Open", source)
    desktop("accept", str(app.pid), "Open")
    desktop("fill", str(app.pid), FolderTitle, out)
    desktop("accept", str(app.pid), FolderTitle)
    said = lambda: [i for i in range(start, len(events))  # noqa: E731
                    if events[i][0] == "announcement" and events[i][1] == line]
    pump_until(f"run {count} was never announced as '{line}'", lambda: said())
    at = said()[0]
    got = events[at]
    if got[2] != pyatspi.Atspi.Live.POLITE:
        fail(1, f"run {count} was announced with politeness {got[2]}, not polite ({int(pyatspi.Atspi.Live.POLITE)})")
    if got[3:] != ("text", "Log"):
        fail(1, f"run {count} was announced on the {got[3]} '{got[4]}', not on the log")
    print(f"run {count} announced, politely, on the log: '{got[1]}'")
    return at


program, desktop_py, source, other, out, line, other_line = sys.argv[1:]
os.environ.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
pyatspi.Registry.registerEventListener(heard, "object:announcement", "object:text-changed:insert")
app = subprocess.Popen([program], stdout=subprocess.DEVNULL)
try:
    run(source, line, 1)

    # The user types into the log, as a person does: keys, through the X
    # server, into the log with the focus.
    log = None
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and a.get_process_id() == app.pid:
            log = pyatspi.findDescendant(a, lambda x: x is not None and x.getRoleName() == "text" and x.name == "Log")
    if log is None:
        fail(2, "no log shows")
    typed_from = len(events)
    log.queryComponent().grabFocus()
    pyatspi.Registry.generateKeyboardEvent(0, Typed, pyatspi.KEY_STRING)
    pump_until(f"the typed '{Typed}' never reached the log",
               lambda: "".join(e[1] for e in events[typed_from:] if e[0] == "insert" and e[4] == "Log") == Typed)

    # A second run, whose announcement comes after anything the typing
    # made the program say: the bus keeps a program's events in order.
    second = run(other, other_line, 2)
    typing = [e[1] for e in events[typed_from:second] if e[0] == "announcement"]
    if typing:
        fail(1, f"{len(typing)} announcement(s) while the user only typed: {typing}")
    print("nothing announced while the user typed")
    listen(Settle)
    if len(announcements()) != 2:
        fail(1, f"{len(announcements())} announcements for 2 runs, {Settle:g} s after the last")
    print(f"nothing more announced within {Settle:g} s")
finally:
    app.kill()
    app.wait()
