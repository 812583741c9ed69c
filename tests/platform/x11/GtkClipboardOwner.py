#!/usr/bin/python3
# A GTK 3 program that copies the text of the file named on its command line to the CLIPBOARD
# selection, prints "owning" once the X server has it, and serves it until its input closes.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

with open(sys.argv[1], encoding="utf-8") as source:
    text = source.read()
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
clipboard.set_text(text, -1)
Gdk.Display.get_default().sync()
print("owning", flush=True)


def input_closed(*_):
    Gtk.main_quit()
    return False


GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, input_closed)
Gtk.main()
