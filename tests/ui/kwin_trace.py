#!/usr/bin/env python3
"""How many surfaces a window shows but its own, from KWin's trace.

    kwin_trace.py TITLE SUBSURFACES CONNECTIONS < TRACE

TRACE is what KWin's libwayland-server writes with WAYLAND_DEBUG=server,
from the line where the program connects. Object ids are a connection's
own and the trace names no client, so it must hold the program's
connection alone: a connection's first request makes its first id, 2 (Qt's
makes wl_registry 2 with wl_display 1's get_registry and keeps it while
connected), and a second such line is a second client, whose ids would be
taken for the program's. libwayland 1.23 writes ids as "wl_surface#4",
1.21 (Debian 12) as "wl_surface@4".

The main window's surface is the one whose toplevel is titled TITLE. A
subsurface of it, or of one of those, counts while it, its surface and its
parent are there (Qt makes them before it names the window, the innermost
first). Prints the count and writes their lines, where there are any, into
SUBSURFACES; or prints "clients N" (and their first lines into CONNECTIONS)
where N clients connected, or "untitled" where no toplevel has the title.
"""
import re
import sys

STAMP = re.compile(r"^\[[ 0-9.]*\] ")
REQUEST = re.compile(r"^[a-z_0-9]+[#@][0-9]+\.[a-z_0-9]+\(")


def ident(text):
    """The object id in "wl_surface#4", "new id wl_surface@4" or "xdg_surface#9.get_toplevel"."""
    text = re.sub(r"^[^#@]*[#@]", "", text, count=1)
    return re.sub(r"[^0-9].*$", "", text, count=1)


class Connections:
    """The first lines of the connections seen, written only where there are any."""

    def __init__(self, path):
        self.path, self.file, self.count = path, None, 0

    def add(self, line):
        if self.file is None:
            self.file = open(self.path, "w", encoding="utf-8", errors="surrogateescape")
        print(line, file=self.file)
        self.count += 1


def main():
    title, out, connections_path = sys.argv[1:4]
    connections = Connections(connections_path)
    surface_of, toplevel, child, parent, line_of = {}, {}, {}, {}, {}
    main_surface = ""
    for raw in sys.stdin.buffer:
        line = raw.decode("utf-8", "surrogateescape").rstrip("\n")
        # A request: [time] interface#id.request(arguments); an event has
        # "->" before it.
        if not STAMP.match(line):
            continue
        req = re.sub(r"^\[[ 0-9.]*\] *", "", line, count=1)
        if not REQUEST.match(req):
            continue
        args = re.sub(r"^[^(]*\(", "", req, count=1)
        args = re.sub(r"\)[^)]*$", "", args, count=1)
        req = re.sub(r"\(.*", "", req, count=1)
        a = args.split(", ")
        arg = lambda i: a[i] if i < len(a) else ""
        if re.match(r"^wl_display[#@]1\.(get_registry|sync)$", req) and \
                re.match(r"^new id [a-z_0-9]+[#@]2$", arg(0)):
            connections.add(line)
        elif re.match(r"^xdg_wm_base[#@][0-9]+\.get_xdg_surface$", req):
            surface_of[ident(arg(0))] = ident(arg(1))
        elif re.match(r"^xdg_surface[#@][0-9]+\.get_toplevel$", req):
            toplevel[ident(arg(0))] = surface_of.get(ident(req), "")
        elif re.match(r"^xdg_toplevel[#@][0-9]+\.set_title$", req) and args == '"' + title + '"':
            main_surface = toplevel.get(ident(req), "")
        elif re.match(r"^wl_subcompositor[#@][0-9]+\.get_subsurface$", req):
            s = ident(arg(0))
            child[s], parent[s], line_of[s] = ident(arg(1)), ident(arg(2)), line
        elif re.match(r"^wl_subsurface[#@][0-9]+\.destroy$", req):
            child.pop(ident(req), None)
        elif re.match(r"^wl_surface[#@][0-9]+\.destroy$", req):
            gone = ident(req)
            for s in [s for s in child if child[s] == gone or parent[s] == gone]:
                del child[s]
    if connections.count != 1:
        print(f"clients {connections.count}")
        return
    if main_surface == "":
        print("untitled")
        return
    inside = {main_surface}
    grew = True
    while grew:
        grew = False
        for s in child:
            if parent[s] in inside and child[s] not in inside:
                inside.add(child[s])
                grew = True
    shown = [line_of[s] for s in child if parent[s] in inside]
    if shown:
        with open(out, "w", encoding="utf-8", errors="surrogateescape") as f:
            for line in shown:
                print(line, file=f)
    print(len(shown))


if __name__ == "__main__":
    main()
