#!/usr/bin/python3
"""Takes the running program to a place that shows something of outside origin, over AT-SPI as a screen
reader would, in step with the test that runs it.

  outside_input_walk.py PID PROGRAM page NAME LABEL  opens the configure window, then (on "go") the page
                                                     of the widget named NAME, and waits for the picture
                                                     shown above the label LABEL (a tile's name)
  outside_input_walk.py PID PROGRAM attach FILE      opens the configure window, then (on "go") its
                                                     feedback form, and attaches FILE through the form's
                                                     own file chooser, as a user types a path into it
  outside_input_walk.py PID PROGRAM push             (on "go") clicks the git item's push button, waits
                                                     for the push to end, and reads what the git item's
                                                     popover shows of git's output
  outside_input_walk.py PID PROGRAM hide NAME FIELD  opens the page of the widget named NAME, then (on
                                                     "go") pastes into its field FIELD with Control-V
                                                     and presses Return, and waits until the field has
                                                     taken the text and let it go again
  outside_input_walk.py PID PROGRAM favourites QUERY...
                                                     opens the Quick Text page, then (on "go") adds a
                                                     favourite for each QUERY: "Add from Contacts", the
                                                     query typed into the sheet's search, its one card
                                                     picked, and its first number when it asks which
  outside_input_walk.py PID PROGRAM hover NAME       opens the page of the widget named NAME, then (on
                                                     "go") rests the pointer on the first row of the
                                                     page's first list, long enough for its tooltip

It prints "ready" when the step may start and waits for a line "go" (the test starts measuring then).
At the end it prints "picture X Y W H" (where the picture shows, for the test to look at the screen),
"pasted CHARACTERS" and "taken" (hide), "favourites COUNT" (favourites), "hovered" (hover),
or "output CHARACTERS" then the shown output's first and last lines as "first ..." and "last ..." and
"cut between" when the cut mark stands between them ("cut none" otherwise); then "done". "note ..."
says what it could not do. It stays until its input closes, so what it opened is still on the screen
while the test looks.
"""
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import text_field_walk as steps  # noqa: E402
from atspi_tree import Atspi, GLib, Tree  # noqa: E402
from text_field_walk import (  # noqa: E402
    buttons, click_at, go, open_configure_window, rows_of, say, settled, split_pane, strip_window, text_fields,
    wait_until, widget_list, windows, xdotool)

# How long a picture may take to decode on a worker of a loaded machine before it counts as not shown.
PICTURE_WAIT = 60
PUSH_WAIT = 180


def newest_window(app, before):
    shown = windows(app)
    return shown[-1] if len(shown) > before else None


def say_box(what, box):
    say(f"{what} {box[0]} {box[1]} {box[2]} {box[3]}")


def show_page(app, program, name, label):
    window = open_configure_window(app, program, dict(os.environ))
    listed, _ = widget_list(window) if window else (None, [])
    row = next((r for r in rows_of(listed) if r.name == name), None) if listed else None
    if not row:
        say(f"note no row named {name}")
        return False
    say("ready")
    go()
    click_at(row.extents(), 1, x_from_end=24)

    def tile_picture():
        for named in steps.tree.read(window):
            if named.role != int(Atspi.Role.LABEL) or named.name != label or named.parent is None:
                continue
            # The tile's picture is the button above its name (the same name elsewhere is a heading).
            button = next((k for k in named.parent.kids if k.role == int(Atspi.Role.PUSH_BUTTON)), None)
            if button:
                return button
        return None

    picture = wait_until(tile_picture, PICTURE_WAIT, 0.25)
    if not picture:
        say(f"note the {name} page shows no tile named {label}")
        return False
    say_box("picture", picture.extents())
    return True


def attach(app, program, path):
    window = open_configure_window(app, program, dict(os.environ))
    listed, _ = widget_list(window) if window else (None, [])
    split = split_pane(listed) if listed else None
    beside = split.parent.kids if split and split.parent else []
    opener = next((b for b in beside if b.role == int(Atspi.Role.PUSH_BUTTON) and b.name == "Beta Feedback"), None)
    if not opener:
        say("note the configure window offers no feedback form")
        return False
    say("ready")
    go()
    before = len(windows(app))
    click_at(opener.extents(), 1)
    form = wait_until(lambda: newest_window(app, before), 20)
    if not form:
        say("note the feedback form did not open")
        return False
    settled(form)
    attach_button = wait_until(lambda: next((b for b in buttons(steps.tree.read(form))
                                             if b.name == "Attach Screenshot"), None), 20)
    if not attach_button:
        say("note the form has no Attach Screenshot button")
        return False
    # Clicked, not pressed over the bus: the chooser's own loop would hold the bus call's answer back.
    count = len(windows(app))
    click_at(attach_button.extents(), 1)
    chooser = wait_until(lambda: newest_window(app, count), 20)
    if not chooser:
        say("note the file chooser did not open")
        return False
    settled(chooser)
    field = wait_until(lambda: next(iter(text_fields(chooser)), None), 20)
    if not field:
        say("note the file chooser has no file name field")
        return False
    field.set_text(path)
    opened = wait_until(lambda: next((b for b in buttons(steps.tree.read(chooser))
                                      if b.name.replace("&", "") == "Open"), None), 10)
    if not opened:
        say("note the file chooser has no Open button")
        return False
    click_at(opened.extents(), 1)
    if not wait_until(lambda: len(windows(app)) <= count, 20):
        say("note the file chooser stayed open")
        return False
    # The form names the file once a worker has read the picture; its thumbnail sits beside the name.
    name = os.path.basename(path)

    def thumbnail():
        shown = steps.tree.read(form)
        named = next((n for n in shown if n.role == int(Atspi.Role.LABEL) and n.name == name), None)
        if named is None or named.parent is None:
            return None
        return next((k for k in named.parent.kids if k.role in (int(Atspi.Role.LABEL), int(Atspi.Role.IMAGE))
                     and not k.name and k.has(Atspi.StateType.SHOWING)), None)

    picture = wait_until(thumbnail, PICTURE_WAIT, 0.25)
    if not picture:
        say(f"note the form never showed {name} as attached")
        return False
    say_box("picture", picture.extents())
    return True


# How long a step in a page may take on a loaded machine: a book of thousands of cards is read on a
# worker, an item view fills.
STEP_WAIT = 120


def open_page(app, program, name):
    """The configure window showing the page of the widget named `name`; None when there is none."""
    window = open_configure_window(app, program, dict(os.environ))
    listed, _ = widget_list(window) if window else (None, [])
    row = next((r for r in rows_of(listed) if r.name == name), None) if listed else None
    if not row:
        say(f"note no row named {name}")
        return None
    click_at(row.extents(), 1, x_from_end=24)
    return window


def hide(app, program, name, label):
    window = open_page(app, program, name)
    if not window:
        return False
    field = wait_until(lambda: next((f for f in text_fields(window) if f.name == label), None), 30, 0.25)
    if not field:
        say(f"note the {name} page has no field named {label}")
        return False
    say("ready")
    go()
    click_at(field.extents(), 1, "key", "ctrl+v")
    pasted = wait_until(lambda: max(field.character_count(), 0), STEP_WAIT, 0.1)
    say(f"pasted {pasted}")
    if not pasted:
        return False
    xdotool("key", "Return")
    # The field empties once what it held is taken in.
    if not wait_until(lambda: field.character_count() == 0, STEP_WAIT, 0.1):
        say("note the field kept its text after Return")
        return False
    say("taken")
    return True


def pick_one(app, window, add, query):
    """One favourite added through the pick sheet; False with a note when a step did not come."""
    before = len(windows(app))
    click_at(add.extents(), 1)
    sheet = wait_until(lambda: newest_window(app, before), 30)
    if not sheet:
        say("note the pick sheet did not open")
        return False
    settled(sheet)
    shown = steps.tree.read(sheet)
    search = next(iter(text_fields(sheet)), None)
    bar = next((n for n in shown if n.role == int(Atspi.Role.PROGRESS_BAR)), None)
    # The cards come once a worker has read the book: the busy bar goes then.
    if bar and not wait_until(lambda: not bar.live_has(Atspi.StateType.SHOWING), STEP_WAIT, 0.25):
        say("note the pick sheet never listed the cards")
        return False
    if not search:
        say("note the pick sheet has no search field")
        return False
    click_at(search.extents(), 1)
    xdotool("type", "--delay", "40", query)

    def the_one_row():
        found = next((n for n in steps.tree.read(sheet) if n.role in (int(Atspi.Role.LIST), int(Atspi.Role.LIST_BOX))
                      and n.has(Atspi.StateType.SHOWING)), None)
        return found if found and len(found.kids) == 1 else None

    listed = wait_until(the_one_row, 30, 0.25)
    if not listed:
        say(f"note the search for {query} did not leave one card")
        return False
    box = listed.extents()
    click_at((box[0], box[1], box[2], 48), 1)
    # The sheet that asks which number may open as soon as this one closes.
    if not wait_until(lambda: sheet not in windows(app), 30):
        say("note the pick sheet stayed open")
        return False
    return True


def choose_number(app, before):
    """Takes the first number the sheet that asks which offers."""
    asked = newest_window(app, before)
    settled(asked)
    choice = next((b for b in buttons(steps.tree.read(asked)) if b.name != "Cancel"), None)
    if not choice:
        say("note the number sheet offers no number")
        return False
    click_at(choice.extents(), 1)
    if not wait_until(lambda: len(windows(app)) <= before, 30):
        say("note the number sheet stayed open")
        return False
    return True


def favourites(app, program, queries):
    window = open_page(app, program, "Quick Text")
    if not window:
        return False
    add = wait_until(lambda: next((b for b in buttons(steps.tree.read(window))
                                   if b.name.startswith("Add from Contacts")), None), 30, 0.25)
    if not add:
        say("note the Quick Text page has no Add from Contacts button")
        return False

    def added():
        return sum(1 for n in steps.tree.read(window)
                   if n.role == int(Atspi.Role.CHECK_BOX) and n.name == "Show in widget")

    # Rows there before the first pick (none in a fresh home) are not counted as added.
    already = added()
    say("ready")
    go()
    for count, query in enumerate(queries, start=already + 1):
        before = len(windows(app))
        if not pick_one(app, window, add, query):
            return False
        # The card is read again on a worker; then its row shows, or a card with more than one number
        # asks which.
        came = wait_until(lambda: newest_window(app, before) or added() >= count, STEP_WAIT, 0.5)
        if came is not True and came and not choose_number(app, before):
            return False
        if not wait_until(lambda: added() >= count, STEP_WAIT, 0.5):
            say(f"note no favourite row came for {query}")
            return False
    say(f"favourites {added() - already}")
    return True


def hover(app, program, name):
    window = open_page(app, program, name)
    if not window:
        return False

    def first_list():
        return next((n for n in steps.tree.read(window) if n.role in (int(Atspi.Role.LIST), int(Atspi.Role.LIST_BOX))
                     and n.has(Atspi.StateType.SHOWING) and n.kids), None)

    listed = wait_until(first_list, STEP_WAIT, 0.25)
    if not listed:
        say(f"note the {name} page shows no list with rows")
        return False
    box = listed.extents()
    say("ready")
    go()
    # Rests on the row, then nudges a pixel at a time, as a hand does: each rest is past the tooltip's delay.
    for nudge in range(3):
        xdotool("mousemove", str(box[0] + 60 + nudge), str(box[1] + 12))
        time.sleep(1.5)
    say("hovered")
    return True


def push(app):
    strip = strip_window(app)
    if not strip:
        say("note no strip window")
        return False

    def node_named(prefix):
        return next((n for n in steps.tree.read(strip) if n.name.startswith(prefix)), None)

    # The git item reads its repository on a worker; its push button comes once it knows it is ahead.
    button = wait_until(lambda: node_named("Push, 1 ahead"), 60, 0.25)
    if not button:
        found = node_named("Push,")
        say(f"note the strip shows no push button one commit ahead ({found.name if found else 'none at all'})")
        return False
    say("ready")
    go()
    click_at(button.extents(), 1)
    # The badge beside the row says the push is running, then how it ended.
    if not wait_until(lambda: node_named("Pushing") or node_named("Push failed") or node_named("Pushed"), 30, 0.25):
        say("note the click on push started no push")
        return False
    # Read every half second: each read asks the program's main thread, which the test is measuring.
    ended = wait_until(lambda: node_named("Push failed") or node_named("Pushed"), PUSH_WAIT, 0.5)
    if not ended:
        say("note the push did not end")
        return False
    say(f"ended {ended.name}")
    repository = node_named("Repository ")
    before = len(windows(app))
    click_at(repository.extents(), 1)
    popover = wait_until(lambda: newest_window(app, before), 20)
    if not popover:
        say("note the git item's popover did not open")
        return False
    settled(popover)

    def output_box():
        return next((n for n in steps.tree.read(popover) if n.name == "What git printed"), None)

    box = wait_until(output_box, 20)
    if not box:
        say("note the popover shows nothing of what git printed")
        return False
    reply = box.call("org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (0, -1)))
    text = reply[0] if reply else ""
    lines = [line for line in text.split("\n") if line.strip()]
    say(f"output {len(text)}")
    say(f"first {lines[0] if lines else ''}")
    say(f"last {lines[-1] if lines else ''}")
    cut_mark = "\u2026"
    say(f"cut {'between' if cut_mark in lines[1:-1] else 'none'}")
    return True


def main():
    pid, program, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    steps.tree = Tree()
    app = wait_until(lambda: steps.tree.application(pid), 60)
    if not app:
        say("note the program never appeared on the accessibility bus")
        return 1
    if mode == "page":
        taken = show_page(app, program, sys.argv[4], sys.argv[5])
    elif mode == "attach":
        taken = attach(app, program, sys.argv[4])
    elif mode == "push":
        taken = push(app)
    elif mode == "hide":
        taken = hide(app, program, sys.argv[4], sys.argv[5])
    elif mode == "favourites":
        taken = favourites(app, program, sys.argv[4:])
    elif mode == "hover":
        taken = hover(app, program, sys.argv[4])
    else:
        say(f"note no step named {mode}")
        return 2
    if not taken:
        return 1
    say("done")
    # Stays until the test is through with what is on screen.
    sys.stdin.readline()
    return 0


if __name__ == "__main__":
    sys.exit(main())
