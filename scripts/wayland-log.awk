# What a Wayland client's own log (WAYLAND_DEBUG=1) says of its windows.
#   awk -v what=WHAT -f wayland-log.awk LOG
# WHAT is
#   focus      the title of the window that has the keyboard now (its
#              window's for a popup; nothing for none)
#   shown      "yes" once the compositor has shown a frame of the first
#              window and every frame it drew since, else "no"
#   windows    one line a top-level window, in the order they were made:
#              title, parent's title (or "-" for none), "open" or "closed",
#              app id; tab-separated
#   popups     one line a popup or a subsurface put on a window (GTK shows
#              its completion list as one): its window's title, "open" or
#              "closed", "popup" or "subsurface"
#   globals    the compositor's globals, one interface name a line
# Objects are written NAME@ID, or NAME#ID from libwayland 1.22 on. Object
# ids are used again once freed: each window is known by the order
# it was made in.

# The object numbers of a line, in order, into A; returns how many.
function ids(s, A,    n, parts, i, k) {
    n = split(s, parts, /[@#]/)
    k = 0
    for (i = 2; i <= n; i++)
        if (match(parts[i], /^[0-9]+/))
            A[++k] = substr(parts[i], 1, RLENGTH)
    return k
}

# The one string argument of a line such as set_title("...").
function text(s,    t) {
    t = substr(s, index(s, "\"") + 1)
    sub(/"[^"]*$/, "", t)
    return t
}

/wl_registry[@#][0-9]+\.global\(/ && !/ -> / {
    g = $0
    sub(/^[^"]*"/, "", g)
    sub(/".*/, "", g)
    globals[g] = 1
    next
}
/ -> xdg_wm_base[@#][0-9]+\.get_xdg_surface\(/ {
    ids($0, A)
    surface_of_xs[A[2]] = A[3]
    next
}
/ -> xdg_surface[@#][0-9]+\.get_toplevel\(/ {
    ids($0, A)
    k = ++windows
    window_of_id[A[2]] = k
    window_of_xs[A[1]] = k
    surface[k] = surface_of_xs[A[1]]
    title[k] = ""
    parent[k] = 0
    open[k] = 1
    next
}
/ -> xdg_toplevel[@#][0-9]+\.set_parent\(/ {
    ids($0, A)
    parent[window_of_id[A[1]]] = (A[2] != "" && index($0, "nil") == 0) ? window_of_id[A[2]] : 0
    delete A
    next
}
/ -> xdg_toplevel[@#][0-9]+\.set_title\(/ {
    ids($0, A)
    title[window_of_id[A[1]]] = text($0)
    next
}
/ -> xdg_toplevel[@#][0-9]+\.set_app_id\(/ {
    ids($0, A)
    app_id[window_of_id[A[1]]] = text($0)
    next
}
/ -> xdg_toplevel[@#][0-9]+\.destroy\(/ {
    ids($0, A)
    open[window_of_id[A[1]]] = 0
    next
}
/ -> xdg_surface[@#][0-9]+\.get_popup\(/ {
    ids($0, A)
    p = ++popups
    popup_of_id[A[2]] = p
    # A popup of a popup belongs to the same window.
    popup_parent[p] = window_of_xs[A[3]] + 0
    window_of_xs[A[1]] = popup_parent[p]
    popup_open[p] = 1
    popup_window_of_surface[surface_of_xs[A[1]]] = popup_parent[p]
    next
}
/ -> wl_subcompositor[@#][0-9]+\.get_subsurface\(/ {
    ids($0, A)
    w = 0
    for (k = windows; k >= 1 && !w; k--)
        if (open[k] && surface[k] == A[4])
            w = k
    if (w) {
        p = ++popups
        subsurface_of_id[A[2]] = p
        popup_parent[p] = w
        popup_open[p] = 1
        popup_kind[p] = "subsurface"
    }
    next
}
/ -> wl_subsurface[@#][0-9]+\.destroy\(/ {
    ids($0, A)
    if (A[1] in subsurface_of_id) {
        popup_open[subsurface_of_id[A[1]]] = 0
        delete subsurface_of_id[A[1]]
    }
    next
}
/ -> xdg_popup[@#][0-9]+\.destroy\(/ {
    ids($0, A)
    popup_open[popup_of_id[A[1]]] = 0
    next
}
# Each connection has a keyboard of its own, and one's leave may come
# after another's enter: the keyboard that entered last has it.
/wl_keyboard[@#][0-9]+\.enter\(/ && !/ -> / {
    n = ids($0, A)
    delete entered[A[1]]
    if (index($0, "nil") == 0 && n >= 2) {
        # The window on that surface; for a popup's, its window's.
        k = 0
        for (w = windows; w >= 1 && !k; w--)
            if (open[w] && surface[w] == A[2])
                k = w
        if (!k && (A[2] in popup_window_of_surface))
            k = popup_window_of_surface[A[2]]
        if (k) {
            entered[A[1]] = k
            entered_when[A[1]] = ++enters
        }
    }
    delete A
    next
}
/wl_keyboard[@#][0-9]+\.leave\(/ && !/ -> / {
    ids($0, A)
    delete entered[A[1]]
    next
}
/ -> zxdg_exporter_v[12][@#][0-9]+\.export(_toplevel)?\(/ {
    ids($0, A)
    exporting[A[2]] = A[3]
    next
}
/zxdg_exported_v[12][@#][0-9]+\.handle\(/ && !/ -> / {
    ids($0, A)
    exported[text($0)] = exporting[A[1]]
    next
}
/ -> zxdg_importer_v[12][@#][0-9]+\.import(_toplevel)?\(/ {
    ids($0, A)
    imported[A[2]] = text($0)
    next
}
/ -> zxdg_imported_v[12][@#][0-9]+\.set_parent_of\(/ {
    ids($0, A)
    # The child: the newest open window on that surface; the parent: the
    # oldest open one on the surface that exported the handle.
    child = 0
    for (k = windows; k >= 1; k--)
        if (open[k] && surface[k] == A[2]) {
            child = k
            break
        }
    h = imported[A[1]]
    for (k = 1; k <= windows; k++)
        if (open[k] && (h in exported) && surface[k] == exported[h] && k != child) {
            if (child)
                parent[child] = k
            break
        }
    next
}
/ -> wl_surface[@#][0-9]+\.frame\(/ {
    ids($0, A)
    if (windows >= 1 && A[1] == surface[1])
        pending[A[2]] = 1
    next
}
/wl_callback[@#][0-9]+\.done\(/ && !/ -> / {
    ids($0, A)
    if (A[1] in pending) {
        frames++
        delete pending[A[1]]
    }
    next
}

END {
    if (what == "focus") {
        last = 0
        focus = 0
        for (kb in entered)
            if (entered_when[kb] > last) {
                last = entered_when[kb]
                focus = entered[kb]
            }
        if (focus && open[focus])
            print title[focus]
    } else if (what == "shown") {
        waiting = 0
        for (c in pending)
            waiting++
        print (frames > 0 && waiting == 0) ? "yes" : "no"
    } else if (what == "windows") {
        for (k = 1; k <= windows; k++)
            printf "%s\t%s\t%s\t%s\n", title[k], parent[k] ? title[parent[k]] : "-", open[k] ? "open" : "closed",
                app_id[k]
    } else if (what == "popups") {
        for (p = 1; p <= popups; p++)
            printf "%s\t%s\t%s\n", popup_parent[p] ? title[popup_parent[p]] : "-", popup_open[p] ? "open" : "closed",
                popup_kind[p] == "" ? "popup" : popup_kind[p]
    } else if (what == "globals") {
        for (g in globals)
            print g
    }
}
