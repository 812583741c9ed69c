#!/usr/bin/python3
# A GTK 3 window that offers files as a drag, the way a file manager does: a URI list of the paths
# listed (one a line) in the file named on its command line, and with --with-text the paths as text
# too; with --corner it stands above other windows in the screen's bottom right corner, out of the way
# of the windows a walk opens. Prints "ready X Y" (the window's centre, in root coordinates) once it is on screen, "began" and
# "ended" with each drag, and "sent N" each time a drop target takes the list, and leaves when its
# input closes.
#
# While a drag it started is held (the button down), lines on its input steer the pointer, as a hand
# does, and it tells what the window under it answered:
#   sweep X Y W H XSTEP YSTEP
#                       passes over the rectangle row by row, XSTEP and YSTEP pixels apart, and prints
#                       "accepted X Y" for each place where the window under it took the drag, then
#                       "swept N" (the places passed)
#   visit X,Y X,Y ...   the same over the places listed, in their order
#   at X Y              goes there and prints "status X Y ACTION" (0: refused) once the answer came
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

arguments = [a for a in sys.argv[1:] if not a.startswith("--")]
with_text = "--with-text" in sys.argv[1:]
in_corner = "--corner" in sys.argv[1:]
with open(arguments[0], encoding="utf-8") as listing:
    paths = [line.rstrip("\n") for line in listing if line.strip()]
uris = [GLib.filename_to_uri(path, None) for path in paths]

window = Gtk.Window(title="Drag source")
window.set_default_size(160, 120)
area = Gtk.EventBox()
area.add(Gtk.Label(label="%d files" % len(uris)))
window.add(area)
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
area.drag_source_add_uri_targets()
if with_text:
    area.drag_source_add_text_targets()

# How long the pointer rests at each place of a sweep, for the answer to its move to come back.
DWELL_MS = 40
# How long a move to one place waits for its answer.
AT_WAIT_MS = 600

drag = {"context": None}


def say(line):
    print(line, flush=True)


def data_get(_widget, _context, data, _info, _time):
    if data.get_target().name() == "text/uri-list":
        data.set_uris(uris)
    else:
        data.set_text("\n".join(paths), -1)
    say("sent %d" % len(uris))


def drag_begin(_widget, context):
    drag["context"] = context
    say("began")


def drag_end(_widget, _context):
    drag["context"] = None
    say("ended")


def action():
    context = drag["context"]
    return int(context.get_selected_action()) if context is not None else 0


def warp(x, y):
    Gdk.Display.get_default().get_default_seat().get_pointer().warp(window.get_screen(), x, y)


def sweep(left, top, width, height, xstep, ystep):
    pass_over([(x, y) for y in range(top + ystep // 2, top + height, ystep)
               for x in range(left + xstep // 2, left + width, xstep)])


def pass_over(places):
    state = {"index": 0}

    def next_place():
        index = state["index"]
        if index > 0:
            # The answer to the last move has come back by now.
            x, y = places[index - 1]
            if action():
                say("accepted %d %d" % (x, y))
        if index == len(places):
            say("swept %d" % len(places))
            return False
        warp(*places[index])
        state["index"] = index + 1
        return True

    GLib.timeout_add(DWELL_MS, next_place)


def go_to(x, y):
    warp(x, y)

    def answered():
        say("status %d %d %d" % (x, y, action()))
        return False

    GLib.timeout_add(AT_WAIT_MS, answered)


area.connect("drag-data-get", data_get)
area.connect("drag-begin", drag_begin)
area.connect("drag-end", drag_end)


def report():
    gdk_window = area.get_window()
    if gdk_window is None or not gdk_window.is_viewable():
        return True
    _, x, y = gdk_window.get_origin()
    allocation = area.get_allocation()
    say("ready %d %d" % (x + allocation.width // 2, y + allocation.height // 2))
    return False


def input_line(channel, condition):
    line = channel.readline() if condition & GLib.IO_IN else ""
    if not line:
        Gtk.main_quit()
        return False
    words = line.split()
    if words[:1] == ["sweep"] and len(words) == 7:
        sweep(*(int(w) for w in words[1:]))
    elif words[:1] == ["visit"]:
        pass_over([tuple(int(c) for c in w.split(",")) for w in words[1:]])
    elif words[:1] == ["at"] and len(words) == 3:
        go_to(int(words[1]), int(words[2]))
    return True


if in_corner:
    window.set_keep_above(True)
    window.move(window.get_screen().get_width() - 200, window.get_screen().get_height() - 170)
window.show_all()
GLib.timeout_add(300, report)
GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, input_line)
Gtk.main()
