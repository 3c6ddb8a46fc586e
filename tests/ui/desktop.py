#!/usr/bin/python3
# What a person does with the running program, and what they see of it,
# asked of those who know: the program's accessibility tree (AT-SPI) for
# its controls and dialogs, whichever toolkit drew them, and GNOME Shell
# or KWin for its windows.
#   desktop.py press PID BUTTON       presses the button of that name in
#                                     the program's main window
#   desktop.py fill PID TITLE TEXT    sets the name in the dialog titled
#                                     TITLE to TEXT and gives it the focus
#   desktop.py accept PID TITLE       presses the dialog's default button
#   desktop.py cancel PID TITLE       presses its button named Cancel
#   desktop.py press-in PID TITLE BUTTON  presses the dialog's button of
#                                     that name
#   desktop.py has-buttons PID TITLE NAME...  checks that the dialog shows
#                                     buttons of those names
#   desktop.py font PID FAMILY SIZE   checks that the log is in that font,
#                                     at SIZE points
#   desktop.py last-line PID LINE     checks that the log's last line is
#                                     LINE and that it is in view
#   desktop.py shell JS               prints what GNOME Shell's Eval (in
#                                     its unsafe mode) makes of JS
#   desktop.py kwin JS                prints the string that JS, a
#                                     function's body, returns, run as a
#                                     script of KWin's own
# Each acts once on what it names, waiting up to 20 s for it to show.
# Exit 0 when done or true, 1 when what it checks is false, 2 when what it
# names never shows.
import sys
import time

Wait = 20.0  # s


def fail(status, why):
    print(f"desktop.py: {why}", file=sys.stderr)
    sys.exit(status)


def apps_of(pid):
    import pyatspi
    # A process may be registered more than once: Qt's bridge, and GTK's
    # for the dialogs GTK draws in it.
    return [a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.get_process_id() == pid]


def find(a, wanted):
    # The tree changes while it is read: a child gone is no match.
    if a is None:
        return None
    try:
        if wanted(a):
            return a
        children = list(a)
    except Exception:
        return None
    for child in children:
        found = find(child, wanted)
        if found is not None:
            return found
    return None


def showing(a):
    import pyatspi
    return a.getState().contains(pyatspi.STATE_SHOWING)


def describe(a, depth=0):
    # What is there, for whoever reads why something wasn't found.
    try:
        states = a.getState()
        import pyatspi
        marks = "".join(mark for state, mark in ((pyatspi.STATE_SHOWING, " showing"),
                                                 (pyatspi.STATE_EDITABLE, " editable"),
                                                 (pyatspi.STATE_IS_DEFAULT, " default")) if states.contains(state))
        lines = [f"{'  ' * depth}{a.getRoleName()} '{a.name}'{marks}"]
        for child in a:
            if child is not None and depth < 12:
                lines += describe(child, depth + 1)
        return lines
    except Exception:
        return []


def await_found(what, top, wanted):
    end = time.monotonic() + Wait
    while True:
        starts = top()
        for start in starts:
            found = find(start, wanted)
            if found is not None:
                return found
        if time.monotonic() > end:
            print("\n".join(line for start in starts for line in describe(start)), file=sys.stderr)
            fail(2, f"no {what} shows")
        time.sleep(0.1)


def window(pid, title):
    import pyatspi
    # A message box is an alert.
    roles = (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FILE_CHOOSER, pyatspi.ROLE_FRAME, pyatspi.ROLE_ALERT)
    # Windows are an application's children.
    return await_found(f"window '{title}'", lambda: [w for a in apps_of(pid) for w in a if w is not None],
                       lambda a: a.getRole() in roles and a.name == title and showing(a))


def press(button):
    actions = button.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if "Press" in names:
        actions.doAction(names.index("Press"))
    elif "click" in names:
        actions.doAction(names.index("click"))
    else:
        fail(2, f"the button '{button.name}' can't be pressed now (its actions: {names})")


def button_of(where, what, wanted):
    import pyatspi
    return await_found(what, lambda: [where],
                       lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and showing(a) and wanted(a))


def main_window_of(pid):
    import pyatspi
    return await_found("main window", lambda: [w for a in apps_of(pid) for w in a if w is not None],
                       lambda a: a.getRole() == pyatspi.ROLE_FRAME and showing(a))


def do_press(pid, name):
    press(button_of(main_window_of(pid), f"button '{name}'", lambda a: a.name == name))


def do_fill(pid, title, text):
    import pyatspi
    dialog = window(pid, title)
    entry = await_found(f"name to type in '{title}'", lambda: [dialog],
                        lambda a: a.getRole() == pyatspi.ROLE_TEXT and showing(a)
                        and a.getState().contains(pyatspi.STATE_EDITABLE))
    # Focus first: GTK selects a field's text when it takes the focus, and
    # a key typed next would replace it. The caret at the end, as typing
    # leaves it.
    entry.queryComponent().grabFocus()
    entry.queryEditableText().setTextContents(text)
    entry.queryText().setCaretOffset(len(text))


def do_accept(pid, title):
    import pyatspi
    dialog = window(pid, title)
    press(button_of(dialog, f"default button of '{title}'",
                    lambda a: a.getState().contains(pyatspi.STATE_IS_DEFAULT)))


def do_cancel(pid, title):
    press(button_of(window(pid, title), f"button Cancel of '{title}'", lambda a: a.name == "Cancel"))


def do_press_in(pid, title, name):
    press(button_of(window(pid, title), f"button '{name}' of '{title}'", lambda a: a.name == name))


def do_has_buttons(pid, title, *names):
    import pyatspi
    dialog = window(pid, title)
    # Each named one, once it shows; then what else is there, for whoever
    # reads why one is missing.
    end = time.monotonic() + Wait
    while True:
        shown = {a.name for a in pyatspi.findAllDescendants(
            dialog, lambda a: a is not None and a.getRole() == pyatspi.ROLE_PUSH_BUTTON and showing(a))}
        missing = [name for name in names if name not in shown]
        if not missing:
            print(f"the dialog '{title}' shows the buttons {', '.join(names)}")
            return
        if time.monotonic() > end:
            fail(1, f"the dialog '{title}' shows no button {', '.join(missing)}; its buttons: {sorted(shown)}")
        time.sleep(0.1)


def do_font(pid, family, size):
    import pyatspi
    log = await_found("log", lambda: [main_window_of(pid)],
                      lambda a: a.getRole() == pyatspi.ROLE_TEXT and a.name == "Log")
    # Qt's bridge gives the text's font as CSS-like attributes.
    attributes, _, _ = log.queryText().getAttributeRun(0, False)
    pairs = attributes.split("; ") if isinstance(attributes, str) else attributes
    values = dict(pair.split(":", 1) for pair in pairs if ":" in pair)
    got_family = values.get("family-name", values.get("font-family", "?")).strip("'\"")
    got_size = values.get("size", values.get("font-size", "?"))
    if got_family != family or got_size.removesuffix("pt") != size:
        fail(1, f"the log is in {got_family} {got_size}, not {family} {size} ({values})")
    print(f"the log is in {family} {size}")


def do_last_line(pid, expected):
    import pyatspi
    log = await_found("log", lambda: [main_window_of(pid)],
                      lambda a: a.getRole() == pyatspi.ROLE_TEXT and a.name == "Log")
    text = log.queryText()
    last = text.getText(0, text.characterCount).split("\n")[-1]
    if last != expected:
        fail(1, f"the log's last line is '{last}', not '{expected}'")
    # The log's horizontal bar is never shown; its vertical one is shown
    # while its lines don't fit.
    bars = pyatspi.findAllDescendants(log, lambda a: a is not None and a.getRole() == pyatspi.ROLE_SCROLL_BAR
                                      and showing(a))
    if not bars:
        print("the log shows all its lines")
        return
    if len(bars) > 1:
        fail(2, "the log shows more than one scroll bar")
    value = bars[0].queryValue()
    where = f"its scroll bar at {value.currentValue:g} of {value.maximumValue:g}"
    if value.currentValue != value.maximumValue:
        fail(1, f"the log's last line is out of view: {where}")
    print(f"the log's last line is in view: {where}")


def do_shell(js):
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    reply = bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                          GLib.Variant("(s)", (js,)), GLib.VariantType("(bs)"), Gio.DBusCallFlags.NONE,
                          int(Wait * 1000))
    ok, result = reply.unpack()
    if not ok:
        fail(1, f"GNOME Shell: {result}")
    # A string comes back as its JSON.
    import json
    value = json.loads(result) if result else ""
    print(value if isinstance(value, str) else result)


def do_kwin(js):
    # KWin runs a script it is given by its file's name, and says nothing
    # of what the script makes: the script calls this process back on the
    # session bus, by its unique name, with the string.
    import os
    import tempfile
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    node = Gio.DBusNodeInfo.new_for_xml(
        "<node><interface name='org.example.SpeechExtractor.Answer'>"
        "<method name='Tell'><arg type='s' direction='in'/></method></interface></node>")
    answers = []
    loop = GLib.MainLoop()

    def called(connection, sender, path, interface, method, parameters, invocation):
        answers.append(parameters.unpack()[0])
        invocation.return_value(None)
        loop.quit()

    bus.register_object("/Answer", node.interfaces[0], called, None, None)
    plugin = f"speech-extractor-{os.getpid()}"
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as script:
        script.write(f"let answer;\n"
                     f"try {{ answer = String((() => {{ {js} }})()); }}\n"
                     f"catch (e) {{ answer = '!' + e; }}\n"
                     f"callDBus('{bus.get_unique_name()}', '/Answer', 'org.example.SpeechExtractor.Answer',"
                     f" 'Tell', answer);\n")

    def call(path, interface, method, args, reply):
        return bus.call_sync("org.kde.KWin", path, interface, method, args, GLib.VariantType(reply),
                             Gio.DBusCallFlags.NONE, int(Wait * 1000)).unpack()

    try:
        number, = call("/Scripting", "org.kde.kwin.Scripting", "loadScript",
                       GLib.Variant("(ss)", (script.name, plugin)), "(i)")
        if number < 0:
            fail(2, "KWin did not load the script")
        call(f"/Scripting/Script{number}", "org.kde.kwin.Script", "run", None, "()")
        GLib.timeout_add(int(Wait * 1000), loop.quit)
        loop.run()
    finally:
        call("/Scripting", "org.kde.kwin.Scripting", "unloadScript", GLib.Variant("(s)", (plugin,)), "(b)")
        os.unlink(script.name)
    if not answers:
        fail(2, "KWin's script never answered")
    if answers[0].startswith("!"):
        fail(1, f"KWin: {answers[0][1:]}")
    print(answers[0])


def main(argv):
    # Each command's count of arguments; a negative one is the fewest.
    commands = {"press": (do_press, 2), "fill": (do_fill, 3), "accept": (do_accept, 2),
                "cancel": (do_cancel, 2), "press-in": (do_press_in, 3), "has-buttons": (do_has_buttons, -3),
                "font": (do_font, 3), "last-line": (do_last_line, 2), "shell": (do_shell, 1),
                "kwin": (do_kwin, 1)}
    given = len(argv) - 2
    if len(argv) < 2 or argv[1] not in commands or not (
            given == commands[argv[1]][1] or 0 > commands[argv[1]][1] >= -given):
        fail(2, "usage: desktop.py press|fill|accept|cancel|press-in|has-buttons|font|last-line PID ..."
             " | shell|kwin JS")
    command, _ = commands[argv[1]]
    args = argv[2:]
    if command not in (do_shell, do_kwin):
        args[0] = int(args[0])
    command(*args)


main(sys.argv)
