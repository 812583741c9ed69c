#!/usr/bin/python3
# A GTK 3 window that offers files as a drag, the way a file manager does: a URI list of the paths
# listed (one a line) in the file named on its command line. Prints "ready X Y" (the window's centre,
# in root coordinates) once it is on screen and "sent N" each time a drop target takes the list, and
# leaves when its input closes.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

with open(sys.argv[1], encoding="utf-8") as listing:
    uris = [GLib.filename_to_uri(line.rstrip("\n"), None) for line in listing if line.strip()]

window = Gtk.Window(title="Drag source")
window.set_default_size(160, 120)
area = Gtk.EventBox()
area.add(Gtk.Label(label="%d files" % len(uris)))
window.add(area)
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
area.drag_source_add_uri_targets()


def data_get(_widget, _context, data, _info, _time):
    data.set_uris(uris)
    print("sent %d" % len(uris), flush=True)


area.connect("drag-data-get", data_get)


def report():
    gdk_window = area.get_window()
    if gdk_window is None or not gdk_window.is_viewable():
        return True
    _, x, y = gdk_window.get_origin()
    allocation = area.get_allocation()
    print("ready %d %d" % (x + allocation.width // 2, y + allocation.height // 2), flush=True)
    return False


def input_closed(*_):
    Gtk.main_quit()
    return False


window.show_all()
GLib.timeout_add(300, report)
GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, input_closed)
Gtk.main()
