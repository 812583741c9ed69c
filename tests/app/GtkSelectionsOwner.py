#!/usr/bin/python3
# A GTK 3 program that holds the text of the file named on its command line on both the CLIPBOARD and
# the PRIMARY selection, as an editor does after the user selected and copied a whole log, prints
# "owning" once the X server has both, and serves them until its input closes. When another program
# takes either (a field that selects its text, a widget that copies an emoji), it takes it back a moment
# later, so every paste of a long walk pastes the same text.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

with open(sys.argv[1], encoding="utf-8") as source:
    text = source.read()
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
primary = Gtk.Clipboard.get(Gdk.SELECTION_PRIMARY)
clipboard.set_text(text, -1)
primary.set_text(text, -1)
Gdk.Display.get_default().sync()
print("owning", flush=True)


def own_again(board):
    board.set_text(text, -1)
    return False


def owner_changed(board, event):
    # Another program's selection (it names no window of this one): take it back once it settled.
    if event.owner is None:
        GLib.timeout_add(300, own_again, board)


primary.connect("owner-change", owner_changed)
clipboard.connect("owner-change", owner_changed)


def input_closed(*_):
    Gtk.main_quit()
    return False


GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, input_closed)
Gtk.main()
