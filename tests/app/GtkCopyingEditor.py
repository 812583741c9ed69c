#!/usr/bin/python3
# A GTK 3 editor window that has copied the text of the file named on its command line to the CLIPBOARD
# selection, as after the user selected all and copied, and says "served N" each time another program
# reads it. Like any GTK program it takes the selection again for every copy: Control-C, or Copy in its
# Edit menu, each copy a text of the length given after the file (a key copy, then a menu copy).
# "menu" on its input opens the Edit menu and says "posted X Y", where its Copy item is on screen;
# "text" says where its text is. It prints "owning" once the X server has the selection, and ends when
# its input closes.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

with open(sys.argv[1], encoding="utf-8") as source:
    held = source.read()
copy_lengths = [int(length) for length in sys.argv[2:]]
served = 0

window = Gtk.Window(title="gtk-editor")
window.move(120, 160)
window.set_default_size(420, 300)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
bar = Gtk.MenuBar()
edit = Gtk.MenuItem.new_with_mnemonic("_Edit")
menu = Gtk.Menu()
copy_item = Gtk.MenuItem.new_with_mnemonic("_Copy")
menu.append(copy_item)
edit.set_submenu(menu)
bar.append(edit)
view = Gtk.TextView()
view.get_buffer().set_text("A long log, selected and copied whole.\n" * 20)
box.pack_start(bar, False, False, 0)
box.pack_start(view, True, True, 0)
window.add(box)

clipboard_atom = Gdk.Atom.intern("CLIPBOARD", False)
for number, name in enumerate(("UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8", "text/plain")):
    Gtk.selection_add_target(window, clipboard_atom, Gdk.Atom.intern(name, False), number)


def serve(_widget, data, _info, _time):
    global served
    served += 1
    print(f"served {served}", flush=True)
    data.set_text(held, -1)


window.connect("selection-get", serve)


def take(time):
    Gtk.selection_owner_set(window, clipboard_atom, time)


def copy(time):
    global held
    if copy_lengths:
        length = copy_lengths.pop(0)
        held = ("copied " * (length // 7 + 1))[:length]
    take(time)


def key_pressed(_widget, event):
    if event.state & Gdk.ModifierType.CONTROL_MASK and Gdk.keyval_to_lower(event.keyval) == Gdk.KEY_c:
        copy(event.time)
        return True
    return False


window.connect("key-press-event", key_pressed)
copy_item.connect("activate", lambda _item: copy(Gtk.get_current_event_time()))


def say_where(widget, word):
    top = widget.get_toplevel()
    allocation = widget.get_allocation()
    x, y = widget.translate_coordinates(top, allocation.width // 2, allocation.height // 2)
    origin = Gtk.Widget.get_window(top).get_origin()
    print(f"{word} {origin.x + x} {origin.y + y}", flush=True)


def post_menu():
    menu.popup_at_widget(edit, Gdk.Gravity.SOUTH_WEST, Gdk.Gravity.NORTH_WEST, None)
    GLib.timeout_add(300, lambda: say_where(copy_item, "posted") and False)


def started():
    take(Gdk.CURRENT_TIME)
    Gdk.Display.get_default().sync()
    print("owning", flush=True)
    return False


def input_line(channel, condition):
    if condition & GLib.IO_HUP:
        Gtk.main_quit()
        return False
    line = channel.readline()
    if not line:
        Gtk.main_quit()
        return False
    word = line.strip()
    if word == "menu":
        post_menu()
    elif word == "text":
        say_where(view, "text")
    return True


window.connect("map-event", lambda *_: GLib.idle_add(started) and False)
window.show_all()
GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, input_line)
Gtk.main()
