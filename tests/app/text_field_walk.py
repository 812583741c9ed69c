#!/usr/bin/python3
"""Finds the running program's text fields over AT-SPI, as a screen reader finds them, and pastes into
each the way a user does, in step with the test that runs it.

  text_field_walk.py PID PROGRAM walk AREA       every text field of one area of the program:
      popovers    the strip itself and every popover its items open
      palette     the command palette, and the forms the configure window's toolbar opens
      configure   every page of the configure window: one per widget row, and the sidebar's own pages
  text_field_walk.py PID PROGRAM drag-walk AREA  the same views of popovers or configure, each handed
                                                 to the test for a drag from another program
  text_field_walk.py PID PROGRAM open-page NAME  opens the configure window at the page of the widget
                                                 named NAME and leaves it open

Nothing here names a field: a field is any editable text the walk meets, so a new one is covered.
What opens a popover: an item's press where the accessibility check's table says it opens one, its
menu likewise, a control inside an item by its menu, and every other button inside any item whose
press opens a window of the program's own other than a menu, and every button inside a popover whose
press opens another window of the program's own over it (a sheet, a picker). Those are found by
pressing each once and seeing whether a window appeared, so an opener nobody listed is walked too; a
press that opened nothing acted (a fetch ran, a player paused) in the walk's own home. A press may also
act on the desktop: what it did there is undone before the walk goes on (see Desktop), and a button
whose press started another program or hid a window is never pressed again. Each view (a popover, a
page, a form) is read in one go by atspi_tree.

The walk talks on its standard streams. For each field and route (control-v, middle-click, and the
context menu's Paste on the first field of each window) it prints
  paste ROUTE | WHERE | MULTI-LINE (0 or 1)
and waits for a line "go" on its input (the test starts measuring then), pastes, waits until the field
took something in (a paste goes in whole, in one step) or the time for it passed, prints
  pasted CHARACTERS
and empties the field again. Other lines: "note ..." (what it could not do, and why), "open WHERE" when a
window opened, "done FIELDS" at the end. Clearing a field goes through AT-SPI, never through a selection
(selecting would take the primary selection from the program that holds the pasted text).

A drag walk pastes nothing: for each view it prints
  drag WHERE | X,Y X,Y ...
the centres of everything the view shows (any of them may take a drop, so none is named), and waits for
"go" while the test drags over them. A popover closes at a press outside it, so a drag from another
program can only be under way before one opens: the walk prints "opening WHAT" and waits for "go" (the
drag held) before it opens each popover through the accessibility bus, where no press is made; "again"
in place of "go" after a popover's view opens that popover once more. "done PLACES" ends it.
"""
import os
import re
import subprocess
import sys
import time

# The modules beside it are read, never compiled into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility_check import MENU_OPENS, PRESS_OPENS  # noqa: E402
from atspi_tree import Atspi, Tree  # noqa: E402

MENU_ROLES = {int(r) for r in (Atspi.Role.MENU, Atspi.Role.POPUP_MENU)}
TEXT_ROLES = {int(r) for r in (Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT)}
# How long a press of a button inside an item may take to show the window it opens, on a loaded
# machine; a button that opened nothing by then acts instead.
OPENS_WITHIN = 2.5
# How long a paste may take to show on a loaded machine; a field that refuses text (a number box's
# validator, a field that takes keys only) costs this much, so a spin box's is short.
PASTE_WAIT = 8.0
SPIN_WAIT = 0.6

CONFIGURE_WINDOW = "Configure Tessarine"

tree = None
desktop = None
# "paste" or "drag": what the walk does with each view it opens.
MODE = "paste"


def say(line):
    print(line, flush=True)


_T0 = time.monotonic()


def debug(what):
    if os.environ.get("WALK_DEBUG"):
        print(f"  [{time.monotonic() - _T0:7.2f}] {what}", file=sys.stderr, flush=True)


def wait_until(condition, seconds, step=0.03):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=False, timeout=20)


def windows(app):
    # On screen only: a window made ahead of its first use (the palette's) is in the tree unshown.
    return [w for w in app.children() if w.live_has(Atspi.StateType.VISIBLE)]


def window_named(app, name):
    return next((w for w in windows(app) if w.live_name() == name), None)


def text_fields(top):
    """Every editable text the window shows, once (a spin box's or a combo box's editor included)."""
    return [node for node in tree.read(top) if node.role in TEXT_ROLES and node.has(Atspi.StateType.EDITABLE)]


def label_near(node):
    """The field's own name, else the nearest label around it, as the last read found them: how a
    person would point at it."""
    if node.name:
        return node.name
    parent = node.parent
    for _ in range(3):
        if parent is None:
            break
        for sibling in parent.kids:
            if sibling.role == int(Atspi.Role.LABEL) and sibling.name:
                return sibling.name
        parent = parent.parent
    return "an unnamed field"


def go():
    """Hands over to the test, which starts measuring, and waits for its word."""
    line = sys.stdin.readline()
    if line.strip() != "go":
        sys.exit(0)


def on_screen(box, screen):
    return box and box[2] > 4 and box[3] > 4 and box[0] >= 0 and box[1] >= 0 and \
        box[0] + box[2] <= screen[0] and box[1] + box[3] <= screen[1]


def screen_size():
    out = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True, timeout=20).stdout.split()
    return int(out[0]), int(out[1])


def click_at(box, button, *then, x_from_end=None):
    x = box[0] + box[2] - x_from_end if x_from_end else box[0] + box[2] // 2
    xdotool("mousemove", str(x), str(box[1] + box[3] // 2), "click", str(button), *then)


def paste_into_fields(window, where, screen):
    """Pastes into every field the window shows by every route; returns how many fields it met."""
    fields = text_fields(window)
    debug(f"{where}: {len(fields)} fields")
    for number, field in enumerate(fields):
        box = field.extents()
        multi = 1 if field.has(Atspi.StateType.MULTI_LINE) else 0
        spin = field.parent is not None and field.parent.role == int(Atspi.Role.SPIN_BUTTON)
        label = f"{where} / {label_near(field)}"
        visible = on_screen(box, screen) and field.has(Atspi.StateType.SHOWING)
        took_nothing = False
        # The menu's Paste goes the way a key's paste does: one field of each window shows it.
        for route in ["control-v", "middle-click"] + (["context-menu"] if number == 0 else []):
            field.set_text("")
            if route != "control-v" and not visible:
                say(f"note {label}: {route} skipped, the field is not on the screen")
                continue
            say(f"paste {route} | {label} | {multi}")
            go()
            if route == "control-v":
                if visible:
                    # The click focuses the field before the key comes: the server keeps their order.
                    click_at(box, 1, "key", "ctrl+v")
                else:
                    field.grab_focus()
                    wait_until(lambda: field.live_has(Atspi.StateType.FOCUSED), 5)
                    xdotool("key", "ctrl+v")
            elif route == "middle-click":
                click_at(box, 2)
            else:
                # The menu opens on the press, so the key after it reaches the menu: P for Paste.
                click_at(box, 3, "key", "p")
            # What a field took by one route, it takes by the others; one that took nothing is waited
            # for a short while only.
            wait = SPIN_WAIT if spin or took_nothing else PASTE_WAIT
            characters = wait_until(lambda: max(field.character_count(), 0), wait) or field.character_count()
            took_nothing = characters <= 0
            say(f"pasted {characters}")
        # Cleared through the accessibility bus, never through a selection: selecting would take the
        # primary selection from the program that holds the pasted text.
        field.set_text("")
    return len(fields)


def drop_places(window, where, screen):
    """Hands the test every place of the view for a drag over it; returns the test's answer ("go", or
    "again" to see a popover once more), and leaves when the test is gone."""
    places = []
    for node in tree.read(window):
        box = node.extents() if node.has(Atspi.StateType.SHOWING) else None
        if on_screen(box, screen):
            place = (box[0] + box[2] // 2, box[1] + box[3] // 2)
            if place not in places:
                places.append(place)
    say(f"drag {where} | " + " ".join(f"{x},{y}" for x, y in places))
    return sys.stdin.readline().strip()


def visit(window, where, screen):
    """What the walk does with a view it opened; returns how many fields or views it handed over."""
    if MODE == "paste":
        return paste_into_fields(window, where, screen)
    if drop_places(window, where, screen) != "go":
        sys.exit(0)
    return 1


def settled(window):
    """Waits until a window that just opened stopped moving and growing (a popover fits its content
    over the first turns of the event loop)."""
    last = None
    end = time.monotonic() + 3
    while time.monotonic() < end:
        now = window.extents()
        if now and now == last:
            return
        last = now
        time.sleep(0.1)


def close_windows_above(app, count):
    for _ in range(4):
        if len(windows(app)) <= count:
            return True
        xdotool("key", "Escape")
        if wait_until(lambda: len(windows(app)) <= count, 5):
            return True
    return False


def strip_window(app):
    return wait_until(lambda: window_named(app, "Tessarine strip"), 30)


def buttons(shown):
    return [node for node in shown if node.role == int(Atspi.Role.PUSH_BUTTON)]


def menu_buttons(shown):
    """The buttons a screen reader may open a menu of."""
    candidates = buttons(shown)
    return [b for b, names in zip(candidates, tree.actions_of(candidates)) if "ShowMenu" in names]


def strip_items(strip):
    """The strip's items (the outermost buttons a screen reader may open a menu of: one inside an item
    is a control of that item) and everything it shows."""
    shown = tree.read(strip)
    menus = menu_buttons(shown)
    return [b for b in menus if not any(inside(b.parent, other) for other in menus if other != b)], shown


def inside(node, ancestor):
    while node is not None:
        if node == ancestor:
            return True
        node = node.parent
    return False


def opener_node(strip, item_name, inner_name):
    """An item by its name, or a button inside it by its name, as the strip shows them now."""
    items, shown = strip_items(strip)
    item = next((i for i in items if i.name == item_name), None)
    if item is None or not inner_name:
        return item
    return next((b for b in buttons(shown) if b != item and b.name == inner_name and inside(b, item)), None)


class Desktop:
    """The other programs' windows as the walk found them. A button's press may act on the desktop, not
    on the program: minimise every window (the GTK window a drag starts from, the editor that holds a
    paste), or start a program whose window comes up. restore() puts back what was there and ends what
    a press started, so the next drag or paste finds the desktop as the test set it up."""

    def __init__(self, pid):
        self.pid = pid
        self.known = self.others()

    def clients(self):
        """The windows the window manager keeps, bottom to top: id -> (shown, pid)."""
        out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True, text=True,
                             timeout=20).stdout
        found = {}
        for window in re.findall(r"0x[0-9a-fA-F]+", out):
            props = subprocess.run(["xprop", "-id", window, "_NET_WM_PID", "_NET_WM_STATE"], capture_output=True,
                                   text=True, timeout=20).stdout
            pid = re.search(r"_NET_WM_PID\(CARDINAL\) = (\d+)", props)
            found[window] = ("_NET_WM_STATE_HIDDEN" not in props, int(pid.group(1)) if pid else 0)
        return found

    def others(self):
        return {window: seen for window, seen in self.clients().items() if seen[1] != self.pid}

    def own(self):
        """The program's own windows the window manager keeps (a dialog, not a popover)."""
        return [window for window, seen in self.clients().items() if seen[1] == self.pid]

    def restore(self):
        """Shows again what a press hid, ends what it started; returns what it found changed, so the
        walk can leave the button that did it alone."""
        now = self.others()
        changed = []
        for window, (shown, pid) in now.items():
            if window not in self.known:
                # Killed through the X server (the client's connection closed), which ends a program
                # that would otherwise outlive its window; the window manager's close may be ignored.
                xdotool("windowkill", window)
                changed.append(f"started a program (process {pid})")
            elif self.known[window][0] and not shown:
                xdotool("windowactivate", window)
                if not wait_until(lambda: self.others().get(window, (True,))[0], 5):
                    xdotool("windowmap", window)
                changed.append(f"hid window {window}")
        if changed:
            # Put back in their order, so a window kept above (the drag's source) is above again.
            for window in self.known:
                if window in now:
                    xdotool("windowraise", window)
        return changed


def inner_openers(app, strip, items, shown, skip):
    """The buttons inside items (not in `skip`) whose press opens a window of the program's own, found by
    pressing each once with nothing else open. One that opens where its item's own press does (the
    button the item's press presses) is left to the item's press, one that opens a menu acts by its
    entries, and one whose press acted on the desktop or started a program is left alone."""
    base = len(windows(app))

    def opened_by(node, action):
        """Where the window the action opened shows, closing it again; None when none opened, False
        when the node is gone."""
        if not node.do_action(action):
            return False
        window = wait_until(lambda: (lambda shown: shown[-1] if len(shown) > base else None)(windows(app)),
                            OPENS_WITHIN)
        if not window:
            # A menu holds the keyboard and the pointer until it goes, also one the bus was slow to
            # tell of: Escape closes it, and reaches nothing else of ours.
            xdotool("key", "Escape")
            return None
        settled(window)
        tree.fill([window])
        where = None if window.role in MENU_ROLES else window.extents() or (0, 0, 0, 0)
        if not close_windows_above(app, base):
            node.do_action(action)
            wait_until(lambda: len(windows(app)) <= base, 5)
        return where

    def pressed(node, item_name, button_name):
        """opened_by's answer for a button's press, None also when the press reached beyond the program."""
        where = opened_by(node, "Press")
        undone = desktop.restore()
        if undone:
            say(f"note {item_name} / {button_name}: its press {', '.join(undone)}; undone, and not pressed again")
            return None
        return where

    found = []
    for item in items:
        inner = [b for b in buttons(shown) if b != item and b not in skip and inside(b, item) and
                 b.has(Atspi.StateType.SHOWING)]
        if not inner:
            continue
        # The test waits for a line a step: each item's search is one.
        say(f"searching the {item.name} item's {len(inner)} buttons")
        close_windows_above(app, base)
        own = (opened_by(item, "Press") or None) if item.name in PRESS_OPENS else None
        for button in inner:
            close_windows_above(app, base)
            node = button
            where = pressed(node, item.name, button.name)
            if where is False:
                # A press before may have laid the item out anew: the button is found again by its name.
                node = opener_node(strip, item.name, button.name)
                where = pressed(node, item.name, button.name) if node is not None else False
            debug(f"pressed {item.name} / {button.name}: a window at {where}, the item's at {own}")
            if where and where != own:
                found.append((node, item.name, button.name, "Press", f"{item.name} {button.name}", None))
    return found


def close_opened(app, base, own_before):
    """close_windows_above, once what a press opened that the window manager keeps (a dialog) is active:
    a drag, a click elsewhere, gave the keyboard to another window, and Escape reaches only the active one."""
    for window in desktop.own():
        if window not in own_before:
            xdotool("windowactivate", window)
    return close_windows_above(app, base)


def newest_beyond(app, count):
    shown = windows(app)
    return shown[-1] if len(shown) > count else None


def newest_since(app, before):
    """The last of the program's windows on screen now that were not in `before`."""
    return next((w for w in reversed(windows(app)) if w not in before), None)


def one_of_each_kind(candidates):
    """The buttons a view shows, a row of like ones (three or more of one size side by side: an emoji
    grid, a list of files) by its first: they are one route, told apart only by the user's data."""
    kinds = {}
    for button in candidates:
        box = button.extents() or (0, 0, 0, 0)
        kinds.setdefault((button.parent, box[2], box[3]), []).append(button)
    return [b for row in kinds.values() for b in (row[:1] if len(row) >= 3 else row)]


def pressable(window):
    """The named buttons the window shows now that a press reaches (one that is off presses nothing)."""
    return [b for b in buttons(tree.read(window)) if b.name and b.has(Atspi.StateType.SHOWING) and
            b.has(Atspi.StateType.SENSITIVE)]


def button_in(window, name, index):
    """The `index`th of the window's pressable buttons named `name`."""
    named = [b for b in pressable(window) if b.name == name]
    return named[index] if index < len(named) else None


def open_popover(app, strip, opener, base, wait=20):
    """Runs the opener's action and waits for its popover; the opener, found again if the strip laid
    its item out anew, and the popover (None when nothing opened, False when the action failed)."""
    node, item_name, inner_name, action = opener[:4]
    if not node.do_action(action):
        # The strip lays its items out anew as they change (a note added, a popover closed), and an
        # item laid out anew is a new node: found again by its name.
        node = opener_node(strip, item_name, inner_name)
        if node is None or not node.do_action(action):
            return node, False
    popover = wait_until(lambda: newest_beyond(app, base), wait)
    if popover:
        settled(popover)
    return node, popover


def popover_openers(app, strip, opener, base):
    """The buttons inside the popover `opener` opens whose press opens another window of the program's
    own over it (a sheet, a picker), found as inner_openers finds them: each pressed once with only the
    popover open. Each found is an opener of its own: the popover's, then the button (by its name and
    place among buttons of that name)."""
    what = opener[4]
    close_windows_above(app, base)
    node, popover = open_popover(app, strip, opener, base)
    if not popover:
        return []
    shown = pressable(popover)
    # A control with a menu opens its menu there, a popover of its own in the walk's way: left to it.
    plain = [b for b, names in zip(shown, tree.actions_of(shown)) if "ShowMenu" not in names]
    keys = [(b.name, [other for other in shown if other.name == b.name].index(b)) for b in one_of_each_kind(plain)]
    found = []
    for number, (name, index) in enumerate(keys):
        # The test waits for a line a step: each press is one.
        say(f"searching the popover {what}: {name}")
        if len(windows(app)) != base + 1:
            close_windows_above(app, base)
            node, popover = open_popover(app, strip, (node, *opener[1:]), base)
            if not popover:
                say(f"note popover {what}: it did not open again, {len(keys) - number} of its buttons not searched")
                break
        button = button_in(popover, name, index)
        before, own_before = set(windows(app)), desktop.own()
        if button is None or not button.do_action("Press"):
            continue
        # A press that acts mostly closes the popover as well: no need to wait the whole while then,
        # only for a window that may come in its place.
        wait_until(lambda: set(windows(app)) != before, OPENS_WITHIN)
        window = newest_since(app, before) or (popover not in windows(app) and
                                               wait_until(lambda: newest_since(app, before), OPENS_WITHIN)) or None
        # The configure window (a popover's settings button opens it) is an area the walk has of its own.
        is_view = window is not None and window.role not in MENU_ROLES and window.live_name() != CONFIGURE_WINDOW
        if is_view:
            settled(window)
        # A press that did nothing the walk can see leaves the popover open for the next button.
        if window or len(windows(app)) != base + 1:
            close_opened(app, base, own_before)
        debug(f"pressed {what} / {name}: {'a window' if window else 'no window'} opened")
        undone = desktop.restore()
        if undone:
            say(f"note popover {what} / {name}: its press {', '.join(undone)}; undone, and not pressed again")
        elif is_view:
            found.append((node, *opener[1:4], f"{what} {name}", (name, index)))
    close_windows_above(app, base)
    return found


def walk_popovers(app, screen):
    strip = strip_window(app)
    if not strip:
        say("note no strip window")
        return 0
    debug("strip found")
    total = visit(strip, "strip", screen)
    debug("strip fields walked")
    items, shown = wait_until(lambda: (lambda found: found if found[0] else None)(strip_items(strip)), 30) \
        or ([], [])
    # The git item reads its repository on a worker; its buttons come when it has.
    if any(i.name == "Git" for i in items) and wait_until(lambda: opener_node(strip, "Git", "Commit"), 20):
        items, shown = strip_items(strip)
    debug(f"{len(items)} items")
    inner_menus = [b for b in menu_buttons(shown) if b not in items]
    # A control with a menu of its own opens it there; its press acts (stages every change), so it is
    # not pressed.
    inner_presses = inner_openers(app, strip, items, shown, set(inner_menus))
    # Each opener: the node, its item's name, its own name inside the item, its action, what the walk
    # calls the view, and the button inside the popover that opens the view over it (none for the
    # popover itself).
    openers = []
    for item in items:
        name = item.name
        if name in PRESS_OPENS:
            openers.append((item, name, None, "Press", name, None))
        if name in MENU_OPENS:
            openers.append((item, name, None, "ShowMenu", f"{name} (menu)", None))
        if name not in PRESS_OPENS | MENU_OPENS:
            say(f"note the {name} item opens no popover by its press or its menu")
        openers += [opener for opener in inner_presses if opener[1] == name]
        for inner in inner_menus:
            if inner != item and inside(inner, item):
                openers.append((inner, name, inner.name, "ShowMenu", f"{name} {inner.name} (menu)", None))
    base = len(windows(app))

    def walk_view(opener):
        """Opens the opener's view (under a drag begun for it, in a drag walk), hands it to the test and
        closes it again; returns how many fields or views it handed over."""
        node, what, then = opener[0], opener[4], opener[5]
        count = 0
        answer = "again"
        while answer == "again":
            answer = "go"
            close_windows_above(app, base)
            # A program a press started may show its window only now.
            desktop.restore()
            if MODE == "drag":
                say(f"opening popover {what}")
                if sys.stdin.readline().strip() != "go":
                    sys.exit(0)
            node, popover = open_popover(app, strip, (node, *opener[1:]), base)
            if popover is False:
                say(f"note popover {what}: the {opener[3]} action failed")
                continue
            own_before = desktop.own()
            if popover and then:
                button = button_in(popover, *then)
                before = set(windows(app))
                popover = button is not None and button.do_action("Press") and \
                    wait_until(lambda: newest_since(app, before), 20)
                if popover:
                    settled(popover)
            if not popover:
                say(f"note popover {what}: nothing opened")
                close_windows_above(app, base)
                continue
            debug(f"popover {what} open")
            say(f"open popover {what}")
            if MODE == "paste":
                count += paste_into_fields(popover, f"popover {what}", screen)
            else:
                answer = drop_places(popover, f"popover {what}", screen)
                count += 1
            # A popover opened under another program's drag holds no grab, so Escape may reach another
            # window: a second press on its opener closes it then, as it does for a user.
            if not close_opened(app, base, own_before) and not (node.do_action(opener[3]) and
                                                          wait_until(lambda: len(windows(app)) <= base, 5)):
                say(f"note popover {what}: Escape did not close it")
        return count

    for opener in openers:
        total += walk_view(opener)
    # The buttons inside popovers are searched last: a press there may act in the walk's home (stage a
    # change, empty a list) and take away what a popover walked after it would show.
    for opener in openers:
        for nested in popover_openers(app, strip, opener, base):
            total += walk_view(nested)
    return total


def open_configure_window(app, program, env):
    subprocess.run([program], env=env, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return wait_until(lambda: window_named(app, CONFIGURE_WINDOW), 60)


def widget_list(window):
    """The configure window's list of widgets, and everything the window shows."""
    def find():
        shown = tree.read(window)
        listed = next((n for n in shown if n.role == int(Atspi.Role.LIST) and n.name == "Widgets"), None)
        return (listed, shown) if listed else None
    return wait_until(find, 20) or (None, [])


def rows_of(listed):
    """The list's rows: cells, read on their own."""
    return [r for r in tree.fill(listed.kids) if r.role == int(Atspi.Role.LIST_ITEM)]


def split_pane(listed):
    """The splitter that holds the sidebar on one side and the pages on the other."""
    node = listed.parent
    while node is not None and node.role != int(Atspi.Role.SPLIT_PANE):
        node = node.parent
    return node


def pages_panel(listed):
    """The panel beside the sidebar that shows one page at a time: the splitter's other side."""
    split = split_pane(listed)
    return next((c for c in split.kids if not inside(listed, c)), None) if split else None


def current_page(panel):
    shown = panel.children()
    return shown[0] if shown else None


def walk_configure(app, program, env, screen):
    window = open_configure_window(app, program, env)
    if not window:
        say("note no configure window")
        return 0
    say("open configure window")
    listed, shown = widget_list(window)
    panel = pages_panel(listed) if listed else None
    if not listed or not panel:
        say("note the configure window shows no widget list beside its pages")
        return 0
    rows = rows_of(listed)
    sidebar = listed.parent
    sidebar_buttons = [b for b in buttons(shown) if inside(b, sidebar) and b.name
                       and not b.has(Atspi.StateType.CHECKABLE)]
    total = 0
    page = current_page(panel)
    for index, row in enumerate(rows):
        already = False
        if index == 0:
            already = row.has(Atspi.StateType.SELECTED)
            # The row's far end: its check box sits at the start.
            click_at(row.extents(), 1, x_from_end=24)
        else:
            # The list takes the keys after a click on the row it shows selected; the next row by the
            # keys, so a row scrolled out of sight is reached as well, opened with Return (the arrows
            # alone move the list's keys without opening a page).
            click_at(rows[index - 1].extents(), 1, "key", "Down", "key", "Return", x_from_end=24)
        if not wait_until(lambda: already or current_page(panel) != page, 20):
            say(f"note configure {row.name}: its page did not show")
            continue
        page = current_page(panel)
        selected = next((r.name for r in rows_of(listed) if r.has(Atspi.StateType.SELECTED)), None)
        if selected != row.name:
            say(f"note configure {row.name}: the list went to {selected} instead")
        total += visit(page, f"configure {selected}", screen)
    # The sidebar's own pages (focus groups, the strip's settings): its plain buttons; a toggle among
    # them switches a setting and is left alone.
    for button in sidebar_buttons:
        click_at(button.extents(), 1)
        if not wait_until(lambda: current_page(panel) != page, 20):
            say(f"note configure {button.name}: its page did not show")
            continue
        page = current_page(panel)
        total += visit(page, f"configure {button.name}", screen)
    return total


def walk_palette_and_forms(app, program, env, screen):
    before = len(windows(app))
    subprocess.run([program, "--toggle-palette"], env=env, timeout=60, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    palette = wait_until(lambda: (lambda shown: shown[-1] if len(shown) > before else None)(windows(app)), 30)
    total = 0
    if palette:
        settled(palette)
        say("open palette")
        total += paste_into_fields(palette, "palette", screen)
        close_windows_above(app, before)
    else:
        say("note the palette did not open")
    window = open_configure_window(app, program, env)
    if not window:
        say("note no configure window")
        return total
    # What the window's toolbar opens (the feedback form): the named buttons beside the splitter that
    # holds the sidebar and the pages (the strip's preview above them shows items, not buttons to press).
    listed, _ = widget_list(window)
    split = split_pane(listed) if listed else None
    beside = split.parent.kids if split and split.parent else []
    for button in [b for b in beside if b.role == int(Atspi.Role.PUSH_BUTTON) and b.name]:
        before = len(windows(app))
        click_at(button.extents(), 1)
        sheet = wait_until(lambda: (lambda shown: shown[-1] if len(shown) > before else None)(windows(app)), 20)
        if not sheet:
            say(f"note configure {button.name}: nothing opened")
            continue
        settled(sheet)
        say(f"open configure {button.name}")
        total += paste_into_fields(sheet, f"configure {button.name}", screen)
        close_windows_above(app, before)
    return total


def main():
    global tree, desktop
    pid, program, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    env = dict(os.environ)
    tree = Tree()
    desktop = Desktop(pid)
    app = wait_until(lambda: tree.application(pid), 60)
    debug("app found")
    if not app:
        say("note the program never appeared on the accessibility bus")
        say("done 0")
        return 1
    if mode == "open-page":
        window = open_configure_window(app, program, env)
        listed, _ = widget_list(window) if window else (None, [])
        row = next((r for r in rows_of(listed) if r.name == sys.argv[4]), None) if listed else None
        if not row:
            say(f"note no row named {sys.argv[4]}")
            return 1
        say("ready")
        go()
        click_at(row.extents(), 1, x_from_end=24)
        say("selected")
        return 0
    global MODE
    MODE = "drag" if mode == "drag-walk" else "paste"
    area = sys.argv[4]
    screen = screen_size()
    if area == "popovers":
        total = walk_popovers(app, screen)
    elif area == "palette":
        total = walk_palette_and_forms(app, program, env, screen)
    elif area == "configure":
        total = walk_configure(app, program, env, screen)
    else:
        say(f"note no area named {area}")
        return 2
    say(f"done {total}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
