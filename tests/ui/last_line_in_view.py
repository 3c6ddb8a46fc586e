#!/usr/bin/python3
# What the running program's accessibility tree says of its log: its last
# line, and where the log's scroll bar stands. Exits 0 when the last line
# is the one expected and the bar stands at its end, where the log shows
# its last line (or no bar shows: all the lines fit); 1 when not; 2 when
# the program or its log is not found.
#   last_line_in_view.py APPLICATION-NAME EXPECTED-LAST-LINE
import sys

import pyatspi


def find_log(app):
    return pyatspi.findDescendant(app, lambda a: a.getRole() == pyatspi.ROLE_TEXT and a.name == "Log")


def shown_bars(log):
    # The log's horizontal bar is never shown; its vertical one is shown
    # while its lines don't fit.
    return pyatspi.findAllDescendants(
        log, lambda a: a.getRole() == pyatspi.ROLE_SCROLL_BAR and a.getState().contains(pyatspi.STATE_SHOWING))


def main():
    name, expected = sys.argv[1], sys.argv[2]
    apps = [a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == name]
    if not apps:
        print(f"no application '{name}' on the accessibility bus")
        return 2
    # A program's bridge may register more than once; the one with the
    # window holds the log.
    logs = [log for log in map(find_log, apps) if log is not None]
    if not logs:
        print("the program shows no text named Log")
        return 2
    log = logs[0]
    text = log.queryText()
    last = text.getText(0, text.characterCount).split("\n")[-1]
    if last != expected:
        print(f"the log's last line is '{last}', not '{expected}'")
        return 1
    bars = shown_bars(log)
    if not bars:
        print("the log shows all its lines")
        return 0
    if len(bars) > 1:
        print("the log shows more than one scroll bar")
        return 2
    value = bars[0].queryValue()
    where = f"its scroll bar at {value.currentValue:g} of {value.maximumValue:g}"
    if value.currentValue != value.maximumValue:
        print(f"the log's last line is out of view: {where}")
        return 1
    print(f"the log's last line is in view: {where}")
    return 0


sys.exit(main())
