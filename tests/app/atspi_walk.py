#!/usr/bin/python3
"""Everything the running program shows, walked over AT-SPI as a screen reader meets it.

Nothing here lists a page, an item or a control by hand. The walk takes what to open from the program
itself: the strip's items (the buttons the strip window reports), any other button on the strip (the
overflow item), the command palette, every row of the configure window's widget list and the other page
buttons beside it, a page's dashboard half, and the feedback sheet its button opens. Every node in every
window so opened is checked:
  - a control the keys reach or a screen reader can press has a name;
  - a list whose rows can be ticked says so for every row, ticked or not; sibling check boxes that are really one choice (ticking one unticks another) are a
    fault: a screen reader says "check box" where it should say "radio button, 1 of 3";
  - a button on the strip that switches something on and off says so by its state, not by changing its
    name (pressed once to see, and pressed back);
  - a strip item that shows more than its icon is heard with more than its name (its figures); a row of
    like pictures in an item (favourites, folders) is heard picture by picture; a popover says something
    besides its title; a picture the size of a chart carries words; no name carries markup;
  - a popover opened from an item is named after that item;
  - every node lies inside its own window, and no window of the program is unnamed.
Each window opened is closed, surely, before the next press (see close): each wait is for a window to
come or go, not a fixed time, so the walk takes minutes on a loaded machine.
Run with --side the strip stands on the left edge of a screen too short for every item, so the overflow
shelf is walked; without it the strip is on top and the configure window and palette are walked too.
With --dump FILE it writes what was heard, window by window; with --shots DIR it saves a picture of
the screen at each window walked.
Exits 0 when all hold, 1 with one line per fault otherwise.
"""
import faulthandler
import os
import signal
import stat
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import accessibility_check as ac  # noqa: E402
from accessibility_check import Atspi, GLib, Gio  # noqa: E402

ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"
COMPONENT = "org.a11y.atspi.Component"
ACTION = "org.a11y.atspi.Action"
CELL_HOLDERS = {Atspi.Role.LIST, Atspi.Role.LIST_BOX, Atspi.Role.TABLE, Atspi.Role.TREE, Atspi.Role.TREE_TABLE}
CELL_ROLES = {Atspi.Role.LIST_ITEM, Atspi.Role.TABLE_CELL, Atspi.Role.TREE_ITEM}
# Enough of a long list's rows to tell how its rows are heard, without reading thousands of cells.
CELLS_READ = 80
TOGGLE_ROLES = {Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON, Atspi.Role.TOGGLE_BUTTON}
PRESS_ACTIONS = ("Press", "Toggle", "press", "click")
# Roles of a node that draws by itself: with no words, a screen reader passes over what it shows.
DRAWING_ROLES = {Atspi.Role.FILLER, Atspi.Role.PANEL, Atspi.Role.UNKNOWN, Atspi.Role.CANVAS, Atspi.Role.CHART,
                 Atspi.Role.IMAGE, Atspi.Role.DRAWING_AREA, Atspi.Role.GROUPING}
# A chart or picture, not a spacer or a thin rule.
DRAWING_MIN = (60, 40)
# An item longer than this many times its breadth shows words or figures beside its icon.
ICON_ONLY_RATIO = 1.6
# What a screen reader would read out as characters: the source of formatted text.
MARKUP = ("**", "__", "`", "<b>", "</")
# Where what a screen reader hears is written as it is walked (--dump FILE); None: nowhere.
dump_file = None
# Where to save a picture of the screen at each window walked (--shots DIR); None: no pictures.
shots = None


class Node:
    __slots__ = ("ref", "parent", "role", "states", "name", "description", "box", "actions", "children", "cell")

    def has(self, state):
        return (self.states >> int(state)) & 1 == 1

    def ancestors(self):
        up = self.parent
        while up is not None:
            yield up
            up = up.parent

    def descendants(self):
        for kid in self.children:
            yield kid
            yield from kid.descendants()

    def said(self):
        return " ".join(w for w in (self.name, self.description) if w)

    def __repr__(self):
        words = f" {self.name!r}" if self.name else ""
        return f"{self.role.value_nick.replace('-', ' ')}{words}"


class View:
    """One read of a window (or any node) and what it shows, a level at a time, questions in flight
    together (see accessibility_check.Tree)."""

    QUESTIONS = (
        (ACCESSIBLE, "GetChildren", None),
        (ACCESSIBLE, "GetRole", None),
        (ACCESSIBLE, "GetState", None),
        (PROPERTIES, "Get", ("(ss)", (ACCESSIBLE, "Name"))),
        (PROPERTIES, "Get", ("(ss)", (ACCESSIBLE, "Description"))),
        (COMPONENT, "GetExtents", ("(u)", (0,))),
        (ACTION, "GetActions", None),
    )

    def __init__(self, top, depth=None):
        """Reads `top` and what it shows; with `depth`, only that many levels below it."""
        self.nodes = []
        level = [(top, None, False)]
        asked = len(self.QUESTIONS)
        while level:
            if depth is not None and depth < 0:
                break
            depth = None if depth is None else depth - 1
            answers = ac.Tree._ask([(ref, q) for ref, _, _ in level for q in self.QUESTIONS])
            below = []
            for index, (ref, parent, cell) in enumerate(level):
                kids, role, state, name, description, box, acts = answers[index * asked:(index + 1) * asked]
                if role is None:
                    continue
                node = Node()
                node.ref, node.parent, node.children, node.cell = ref, parent, [], cell
                node.role = Atspi.Role(role[0])
                node.states = sum(int(part) << (32 * i) for i, part in enumerate(state[0] if state else []))
                node.name = " ".join((name[0] if name else "").split())
                node.description = " ".join((description[0] if description else "").split())
                node.box = tuple(box[0]) if box else (0, 0, 0, 0)
                node.actions = [a[0] or a[1] for a in acts[0]] if acts else []
                if parent is not None:
                    parent.children.append(node)
                self.nodes.append(node)
                if cell or (parent is not None and not node.has(Atspi.StateType.SHOWING)):
                    continue
                refs = [(str(bus), str(path)) for bus, path in (kids[0] if kids else [])]
                holder = node.role in CELL_HOLDERS
                below.extend((r, node, holder) for r in (refs[:CELLS_READ] if holder else refs))
            level = below
        self.top = self.nodes[0] if self.nodes else None

    def shown(self):
        return [n for n in self.nodes[1:] if n.has(Atspi.StateType.SHOWING)]


def call(node, interface, method, arguments=None):
    bus, path = node.ref
    try:
        return ac.Tree.bus().call_sync(bus, path, interface, method, arguments, None, Gio.DBusCallFlags.NONE,
                                       30000, None).unpack()
    except GLib.Error:
        return None


def act(node, names=PRESS_ACTIONS):
    for name in names:
        if name in node.actions:
            reply = call(node, ACTION, "DoAction", GLib.Variant("(i)", (node.actions.index(name),)))
            return bool(reply and reply[0])
    return False


def ref_of(accessible):
    return (accessible.app.bus_name, accessible.path)


def app_node(app):
    return (app.app.bus_name, "/org/a11y/atspi/accessible/root")


def top_windows(app):
    """Every window the program reports, shown or not, read one level deep."""
    view = View(app_node(app), depth=1)
    return [w for w in view.top.children] if view.top else []


def shoot(where):
    if shots:
        name = "".join(c if c.isalnum() else "-" for c in where).strip("-")[:80]
        ac.subprocess.run(["import", "-window", "root", os.path.join(shots, name + ".png")], check=False,
                          timeout=30)


def dump(where, view):
    note(f"{where}: {len(view.nodes)} nodes")
    shoot(where)
    lines = [f"== {where}"]
    for node in view.shown():
        depth = sum(1 for _ in node.ancestors())
        states = [s for s in ("checkable", "checked", "focusable", "selected")
                  if node.has(getattr(Atspi.StateType, s.upper()))]
        words = f" ({node.description})" if node.description else ""
        lines.append(f"{'  ' * depth}{node!r}{words} {node.box}{' [' + ', '.join(states) + ']' if states else ''}")
    if dump_file:
        dump_file.write("\n".join(lines) + "\n")
        dump_file.flush()


def inside(box, frame, slack=2):
    x, y, w, h = box
    fx, fy, fw, fh = frame
    return x >= fx - slack and y >= fy - slack and x + w <= fx + fw + slack and y + h <= fy + fh + slack


def meets(box, frame):
    x, y, w, h = box
    fx, fy, fw, fh = frame
    return x < fx + fw and fx < x + w and y < fy + fh and fy < y + h


def check_view(view, where, on_strip=False):
    """Every node of a window: named, its role's state, its words, where it lies."""
    if view.top is None:
        fault(f"{where}: gone before it could be read")
        return
    dump(where, view)
    frame = view.top.box
    for node in view.shown():
        what = f"{where}: {node!r}{' ' + context(node) if not node.name else ''}"
        operable = node.has(Atspi.StateType.FOCUSABLE) or any(a in node.actions for a in PRESS_ACTIONS)
        if operable and not node.name and node.role != Atspi.Role.SCROLL_BAR:
            fault(f"{what}: can be reached or pressed but has no name")
        if any(mark in node.said() for mark in MARKUP):
            fault(f"{what}: is heard with its markup, {node.said()[:60]!r}")
        if node.role in CELL_HOLDERS:
            # A row is heard as ticked by its state; one that is not says nothing unless it can be
            # ticked or says so in words (the toolkit's bridge does not always pass "checkable" on).
            rows = [c for c in node.children if c.role in CELL_ROLES]
            ticked = [c for c in rows if c.has(Atspi.StateType.CHECKED)]
            silent = [c for c in rows if c not in ticked and not c.has(Atspi.StateType.CHECKABLE)
                      and not c.description]
            if ticked and silent:
                fault(f"{what}: says {len(ticked)} of its {len(rows)} rows are ticked and nothing of the "
                      f"others ({', '.join(c.name for c in silent[:3])})")
        # Content scrolled within a pane larger than the window is placed by the pane, not the window.
        placed = all(inside(up.box, frame) for up in node.ancestors() if up is not view.top)
        if (not node.children and node.role in DRAWING_ROLES and not node.said() and placed
                and inside(node.box, frame) and node.box[2] >= DRAWING_MIN[0] and node.box[3] >= DRAWING_MIN[1]):
            fault(f"{what} {context(node)}: draws {node.box[2]}x{node.box[3]} pixels with no words")
        if node.box[2] > 0 and node.box[3] > 0 and not node.cell and placed and not meets(node.box, frame):
            fault(f"{what}: said to be at {node.box}, beside its window at {frame}")
    if not on_strip and not any(n.name for n in view.shown()):
        fault(f"{where}: says nothing but its title")


def context(node):
    for up in node.ancestors():
        if up.role == Atspi.Role.PUSH_BUTTON and "ShowMenu" in up.actions and up.name:
            return f"in the {up.name} item"
        for sibling in up.children:
            if sibling is not node and sibling.name and sibling.role == Atspi.Role.LABEL:
                return f"beside {sibling.name!r}"
    return ""


def check_windows(app, where):
    for window in top_windows(app):
        if window.has(Atspi.StateType.VISIBLE) and not window.name:
            fault(f"{where}: the program shows a {window!r} with no name, {window.box}")


def shown_windows(app):
    return [w for w in top_windows(app) if w.has(Atspi.StateType.VISIBLE)]


def opened(app, before, seconds):
    """A window shown now that was not before; None when none came within `seconds`."""
    known = {w.ref for w in before}
    return ac.wait_until(lambda: next((w for w in shown_windows(app) if w.ref not in known), None), seconds)


def screen_size():
    reply = ac.subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True, timeout=10)
    width, height = (int(v) for v in reply.stdout.split()[:2])
    return width, height


def close(app, before, again=None):
    """Closes what opened since `before`, surely, before anything else is pressed: a popover left open
    holds the pointer and keys, and what is pressed next opens nothing. Escape first; where it did not
    reach the popover (its keyboard grab lost to a busy machine), Escape again with the keys given to
    the popover's window, then a press far from the strip (a popup closes on a press outside it), then
    what opened it pressed again. Each step waits for the window to be gone, not for a fixed time.
    Whether the keys reach it unaided is the keyboard walk's question, not this."""
    known = {w.ref for w in before}

    def left():
        return [w for w in shown_windows(app) if w.ref not in known]

    def gone():
        return not left()

    ac.key("Escape")
    if ac.wait_until(gone, 3):
        return
    for window in left():
        for found in ac.subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{window.name}$"],
                                       capture_output=True, text=True, timeout=10).stdout.split():
            ac.xdotool("windowfocus", found)
    ac.key("Escape")
    if ac.wait_until(gone, 3):
        return
    width, height = screen_size()
    ac.xdotool("mousemove", str(width - 3), str(height - 3), "click", "1")
    if ac.wait_until(gone, 5):
        return
    if again is not None:
        again()
        if ac.wait_until(gone, 5):
            return
    ac.key("Escape")
    if not ac.wait_until(gone, 5):
        fault("a window stayed open: " + ", ".join(repr(w) for w in left()))


def note(words):
    print(f"{time.strftime('%H:%M:%S')} {words}", file=sys.stderr, flush=True)


def fault(words):
    note("FAULT " + words)
    ac.faults.append(words)


def open_and_check(app, node, what, named_after=None, wait=6):
    """Presses a node (or runs `node` when callable) and walks the window it opens; False when none."""
    note(f"opening {what}")
    before = shown_windows(app)
    press = node if callable(node) else (lambda: act(node, ("Press",) + PRESS_ACTIONS))
    if not press() and not callable(node):
        fault(f"{what}: cannot be pressed")
        return False
    window = opened(app, before, wait)
    if window is None:
        return False
    # Its content is built and laid out over the next turns of the event loop.
    time.sleep(0.4)
    view = View(window.ref)
    if view.top is not None and not view.top.name:
        fault(f"{what}: opens a window with no name")
    if named_after and view.top is not None and view.top.name and named_after not in view.top.name:
        fault(f"{what}: opens a window named {view.top.name!r}, not after {named_after!r}")
    check_view(view, what)
    check_windows(app, what)
    close(app, before, press)
    return True


def probe_toggles(strip_view, app, where):
    """A button on the strip that switches something on and off is heard as on or off. Pressed, a
    button whose name changes and that says no state is heard as two different buttons."""
    for node in strip_view.shown():
        if node.role != Atspi.Role.PUSH_BUTTON or "ShowMenu" in node.actions or node.has(Atspi.StateType.CHECKABLE):
            continue
        if not any(up.role == Atspi.Role.PUSH_BUTTON and "ShowMenu" in up.actions for up in node.ancestors()):
            continue
        before = shown_windows(app)
        if not act(node, ("Press",)):
            continue
        time.sleep(0.5)
        # What it shows over the desktop is a window of the program too.
        check_windows(app, f"{where}, after pressing {node!r}")
        # A button that opens a popover (a commit message, a push's output) is no switch; what it opened
        # is walked with its item and closed here, or it would hold the keys through the walk.
        if opened(app, before, 0.5) is not None:
            close(app, before)
            continue
        after = View(node.ref).top
        if after is not None and after.name != node.name and not after.has(Atspi.StateType.CHECKABLE):
            fault(f"{where}: {node!r} {context(node)} becomes {after.name!r} when pressed, "
                             "heard as another button rather than on or off")
        if after is not None and after.name != node.name:
            act(node, ("Press",))
            time.sleep(0.5)


def probe_choices(view, where):
    """Sibling check boxes of which exactly one is ticked may be one choice: ticking another shows it."""
    seen = set()
    for node in view.shown():
        if node.parent is None or id(node.parent) in seen:
            continue
        boxes = [s for s in node.parent.children if s.role == Atspi.Role.CHECK_BOX and s.has(Atspi.StateType.SHOWING)]
        if not 2 <= len(boxes) <= 8:
            continue
        seen.add(id(node.parent))
        ticked = [b for b in boxes if b.has(Atspi.StateType.CHECKED)]
        if len(ticked) != 1:
            continue
        other = next(b for b in boxes if b is not ticked[0])
        act(other, ("Toggle", "Press"))
        time.sleep(0.3)
        again = View(ticked[0].ref).top
        if again is not None and not again.has(Atspi.StateType.CHECKED):
            fault(f"{where}: {', '.join(repr(b) for b in boxes)} are one choice heard as check boxes")
        act(ticked[0], ("Toggle", "Press"))
        time.sleep(0.3)
        if again is not None and again.has(Atspi.StateType.CHECKED):
            act(other, ("Toggle", "Press"))
            time.sleep(0.3)


def strip_view(app):
    window = ac.strip_window(app)
    return View(ref_of(window)) if window else None


def walk_strip(app, where):
    view = strip_view(app)
    if view is None or view.top is None:
        fault(f"{where}: no window named 'Tessarine strip'")
        return
    check_windows(app, where)
    check_view(view, where, on_strip=True)
    # A button with a menu inside an item (a control with a menu of its own) is a part of that item.
    menus = [n for n in view.shown() if n.role == Atspi.Role.PUSH_BUTTON and "ShowMenu" in n.actions]
    items = [n for n in menus if not any(up in menus for up in n.ancestors())]
    if not items:
        fault(f"{where}: shows no item a screen reader can press")
        return
    for item in items:
        x, y, w, h = item.box
        words = [d.name for d in item.descendants() if d.name and d.name != item.name]
        if max(w, h) > ICON_ONLY_RATIO * min(w, h) and not item.description and not words:
            fault(f"{where}: the {item.name} item shows more than its icon ({w}x{h}) "
                             "but is heard as its name alone")
        # One picture is the item's icon, named by the item; a row of like pictures (favourites,
        # folders) are things to tell apart.
        def named_above(d, item=item):
            return any(up.name for up in d.ancestors() if up is not item and item in up.ancestors())
        mute = [d for d in item.descendants() if not d.children and not d.name and not named_above(d)
                and d.box[2] >= 10 and d.box[3] >= 10 and d.has(Atspi.StateType.SHOWING)]
        alike = [d for d in mute if sum(1 for o in mute if o.box[2:] == d.box[2:]) >= 2]
        if alike:
            fault(f"{where}: the {item.name} item shows {len(alike)} like parts that say nothing "
                  f"({', '.join(f'{d!r} {d.box[2]}x{d.box[3]}' for d in alike[:4])})")
    probe_toggles(view, app, where)
    # What each item opens, pressed and from its menu; an item whose press runs an action opens nothing.
    baseline = shown_windows(app)
    for item in items:
        # A popover that opened after its wait is walked and closed before the next item is pressed.
        stray = opened(app, baseline, 0.5)
        if stray is not None:
            check_view(View(stray.ref), f"{where}, a late window")
            close(app, baseline)
        # An item made of several buttons opens what its first one opens, named by that button; an
        # item that is one button is heard as the item.
        single = sum(1 for d in item.descendants() if d.role == Atspi.Role.PUSH_BUTTON) <= 1
        for action in ("Press", "ShowMenu"):
            open_and_check(app, lambda item=item, action=action: act(item, (action,)),
                           f"{where}, the {item.name} item's {action.lower()}",
                           named_after=item.name if action == "Press" and single else None, wait=3)
    # The strip's other buttons (the overflow item) and what they open.
    for node in view.shown():
        if node.role == Atspi.Role.PUSH_BUTTON and "ShowMenu" not in node.actions and not any(
                up in items for up in node.ancestors()):
            if not open_and_check(app, node, f"{where}, the {node.name or 'unnamed'} button", wait=8):
                fault(f"{where}: the {node.name} button opened nothing")


def walk_palette(app, program, env):
    def toggle():
        ac.subprocess.run([program, "--toggle-palette"], env=env, timeout=30, stdout=ac.subprocess.DEVNULL,
                          stderr=ac.subprocess.DEVNULL)
    if not open_and_check(app, toggle, "the palette", wait=20):
        fault("the palette opened no window")


def find(view, condition):
    return next((n for n in view.shown() if condition(n)), None)


def walk_configure(app, program, env):
    before = shown_windows(app)
    ac.subprocess.run([program], env=env, timeout=30, stdout=ac.subprocess.DEVNULL, stderr=ac.subprocess.DEVNULL)
    window = opened(app, before, 20)
    if window is None:
        fault("no configure window")
        return
    time.sleep(0.5)
    view = View(window.ref)
    listed = find(view, lambda n: n.role in CELL_HOLDERS and n.has(Atspi.StateType.FOCUSABLE))
    if listed is None:
        fault("the configure window has no list of pages")
        return
    rows = [c for c in listed.children if c.role in CELL_ROLES]
    # The page buttons beside the list.
    sidebar = listed.parent
    buttons = [n for n in sidebar.descendants() if n.role == Atspi.Role.PUSH_BUTTON and n.name]

    def walk_page(what):
        page = View(window.ref)
        check_view(page, what)
        probe_choices(page, what)
        check_windows(app, what)
        # A page with a dashboard shows it in its other half.
        half = find(page, lambda n: n.role == Atspi.Role.RADIO_BUTTON and not n.has(Atspi.StateType.CHECKED)
                    and n.name.endswith(" page"))
        if half is not None:
            back = find(page, lambda n: n.role == Atspi.Role.RADIO_BUTTON and n.has(Atspi.StateType.CHECKED)
                        and n.name.endswith(" page"))
            act(half, ("Toggle", "Press"))
            time.sleep(0.5)
            check_view(View(window.ref), f"{what}, {half.name}")
            if back is not None:
                act(back, ("Toggle", "Press"))
                time.sleep(0.3)

    # The first row clicked, then the arrows down the list and Return: each row shows its page, the list
    # keeps the keys (the arrows alone move them without opening a page).
    x, y, w, h = rows[0].box if rows else (0, 0, 0, 0)
    ac.xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
    for index, row in enumerate(rows):
        if index:
            ac.key("Down")
            ac.key("Return")
        if not ac.wait_until(lambda row=row: (View(row.ref, depth=0).top or row).has(Atspi.StateType.SELECTED), 10):
            fault(f"the configure window's {row.name} row could not be chosen")
            continue
        time.sleep(0.4)
        walk_page(f"the configure window's {row.name} page")
    for button in buttons:
        act(button, ("Press",))
        time.sleep(0.6)
        walk_page(f"the configure window's {button.name} page")
    # A sheet the window opens over itself (the feedback form), found on the pages just walked.
    for button in buttons:
        act(button, ("Press",))
        time.sleep(0.6)
        page = View(window.ref)
        for sheet_button in [n for n in page.shown() if n.role == Atspi.Role.PUSH_BUTTON and "eedback" in n.name]:
            opened_sheet = open_and_check(app, sheet_button, f"the {sheet_button.name} sheet", wait=10)
            if not opened_sheet:
                sheet = View(window.ref)
                check_view(sheet, f"the {sheet_button.name} sheet")
                probe_choices(sheet, f"the {sheet_button.name} sheet")


def with_quiet_openers():
    """Links and files an item opens go to a stand-in opener, not a browser this machine may have."""
    folder = tempfile.mkdtemp(prefix="tessarine-walk-bin-")
    for name in ("xdg-open", "gio", "kde-open", "gnome-open"):
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as file:
            file.write("#!/bin/sh\nexit 0\n")
        os.chmod(path, stat.S_IRWXU)
    os.environ["PATH"] = folder + os.pathsep + os.environ.get("PATH", "")
    os.environ["BROWSER"] = os.path.join(folder, "xdg-open")


def main():
    program, root = sys.argv[1], sys.argv[2]
    options = sys.argv[3:]
    side = "--side" in options
    dump_to = options[options.index("--dump") + 1] if "--dump" in options else None
    global shots
    shots = options[options.index("--shots") + 1] if "--shots" in options else None
    global dump_file
    dump_file = open(dump_to, "w", encoding="utf-8") if dump_to else None
    with_quiet_openers()
    # Where a walk that seems stuck is: kill -USR1 prints every thread's stack.
    faulthandler.register(signal.SIGUSR1)
    ids = list(ac.catalogue_names(root))
    # On the top strip one kind stays off, so the configure window lists a row off the strip too; the
    # side strip shows them all.
    top_ids = ids[:-1]
    started = time.monotonic()
    if side:
        ac.run_program(program, ids, lambda app, env: (time.sleep(2), walk_strip(app, "the left strip")),
                       {"tessarine.barPosition": {"string": "left"}})
    else:
        def check(app, env):
            time.sleep(2)
            walk_strip(app, "the top strip")
            walk_palette(app, program, env)
            walk_configure(app, program, env)
        ac.run_program(program, top_ids, check)
    for fault in ac.faults:
        print(fault)
    print(f"walked in {time.monotonic() - started:.0f} s", file=sys.stderr)
    return 1 if ac.faults else 0


if __name__ == "__main__":
    sys.exit(main())
