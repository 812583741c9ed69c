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
#                       "swept N" (the places passed); a place given no answer in ANSWER_BOUND_S seconds
#                       is told as "unanswered X Y" and ends the pass
#   visit X,Y X,Y ...   the same over the places listed, in their order
#   at X Y              goes there and prints "status X Y ACTION" (0: refused, "none": no answer in
#                       ANSWER_BOUND_S seconds) once the window there answered that place
# Each place waits for the window's answer to it, however long a loaded machine takes, up to a bound.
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

# The most one move waits for the answer of the window under the pointer: a window that gives none in
# this long is frozen, and the move reads as refused ("none" in place of the action).
ANSWER_BOUND_S = 30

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


def answer_at(x, y, done):
    """Moves the drag to (x, y) and calls done(action), the answer of the window there to that place
    (0: refused, None: no answer within the bound).

    GDK sends the window under the pointer one place at a time and drops a move made while an answer
    is due, so the answer that stands after a move may be for an earlier place. GDK tells whether an
    answer is due: it sends a place only when none is (and says so). So the place is offered until GDK
    sends it, then offered again until GDK would send it once more: the answer to it has come then."""
    context = drag["context"]
    if context is None:
        done(0)
        return
    deadline = GLib.get_monotonic_time() + ANSWER_BOUND_S * 1000000
    state = {"sent": False}
    screen = window.get_screen()

    def check():
        if drag["context"] is not context:
            done(0)
            return False
        if GLib.get_monotonic_time() > deadline:
            done(None)
            return False
        answer = action()
        dest, protocol = Gdk.drag_find_window_for_screen(context, context.get_drag_window(), screen, x, y)
        held = Gdk.drag_motion(context, dest, protocol, x, y, context.get_suggested_action(),
                               context.get_actions(), Gdk.CURRENT_TIME)
        if dest is None or protocol != Gdk.DragProtocol.XDND:
            # A window that takes no drags answers nothing: refused.
            done(0)
            return False
        if held:
            return True
        if state["sent"]:
            done(answer)
            return False
        state["sent"] = True
        return True

    warp(x, y)
    # Polled at a low priority, so that GDK's handling of the pointer's motion and of each answer runs
    # first.
    GLib.timeout_add(5, check, priority=GLib.PRIORITY_LOW)


def sweep(left, top, width, height, xstep, ystep):
    pass_over([(x, y) for y in range(top + ystep // 2, top + height, ystep)
               for x in range(left + xstep // 2, left + width, xstep)])


def pass_over(places):
    def visit(index):
        if index == len(places):
            say("swept %d" % len(places))
            return
        x, y = places[index]

        def answered(result):
            if result is None:
                # The window there is frozen: the rest of the pass would wait as long at each place.
                say("unanswered %d %d" % (x, y))
                say("swept %d" % (index + 1))
                return
            if result:
                say("accepted %d %d" % (x, y))
            visit(index + 1)

        answer_at(x, y, answered)

    visit(0)


def go_to(x, y):
    answer_at(x, y, lambda result: say("status %d %d %s" % (x, y, "none" if result is None else result)))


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
