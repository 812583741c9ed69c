#!/usr/bin/python3
"""What a screen reader finds in the running program, read over AT-SPI as Orca reads it.

Run inside a private X server and session bus (tests/support/run-x11 dbus-run-session -- ...), with
the tessarine program and the source root as arguments. Every widget kind is put on the strip of a
throw-away home; the check then asserts that
  - every strip item is a button with a press action, and pressing it through AT-SPI opens its popover
    (or runs its action);
  - every popover so opened has a name, and so has every control in it; a control without words of
    its own is heard by the words shown beside it (see naming_faults);
  - the configure window's widget list says which widgets are on the strip (checked rows), and
    unticking one through AT-SPI takes it off the strip.
With --portal and the stand-in portal program, the strip and its popovers are checked in the light and
then the dark look.
With --small-screen (run on a 1024 x 600 screen) it checks instead, in two starts with half the
popover items each, that every item the strip shows and every popover they open lies within the screen,
and that each popover opens at its item; and that the software catalogue's metadata asks for no longer
a screen side than the one the check ran on.
With --keyboard-only it uses the program with the keyboard alone (xdotool keys; AT-SPI only watches):
the configure window opens, Tab reaches the widget list and Space puts Notes on the strip, Control-Alt-
Space and the arrows reach the Notes item, Return opens its popover, a note is typed into it, and Escape
twice gives the keys back to the configure window; `tessarine --focus-strip` then does what Control-Alt-
Space did.
With --palette it opens the command palette, types a query and presses Down twice, and checks that the
third row was announced (its title and kind), and that Return runs it. With --left-edge the strip
stands on the left edge, and each item is found in the strip window's tree where it shows.
Exits 0 when all hold, 1 with one line per fault otherwise.
"""
import base64
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import warnings
import xml.etree.ElementTree as ElementTree

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

BUTTON_ROLES = {Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON}
# Roles a person moves to and works; a focusable one without a name is read out as its role alone.
CONTROL_ROLES = BUTTON_ROLES | {
    Atspi.Role.SPIN_BUTTON, Atspi.Role.SLIDER, Atspi.Role.COMBO_BOX, Atspi.Role.ENTRY, Atspi.Role.TEXT,
    Atspi.Role.PASSWORD_TEXT, Atspi.Role.LIST, Atspi.Role.TABLE, Atspi.Role.TREE, Atspi.Role.TREE_TABLE,
    Atspi.Role.PAGE_TAB_LIST, Atspi.Role.PAGE_TAB, Atspi.Role.DATE_EDITOR, Atspi.Role.LINK,
}
# Controls that carry no words of their own: a screen reader names them after the words shown beside
# them, so their name must be those words.
LABELLED_ROLES = {
    Atspi.Role.SPIN_BUTTON, Atspi.Role.SLIDER, Atspi.Role.COMBO_BOX, Atspi.Role.ENTRY, Atspi.Role.TEXT,
    Atspi.Role.PASSWORD_TEXT, Atspi.Role.DATE_EDITOR,
}
# Where a control is rightly heard by other words than those beside it: (words beside it, name) and why.
ALLOWED_DIFFERENCES = {
    ("Apps", "Search apps"): "the words beside the Actions page's search field are its section's heading; "
                             "the field is named after its own placeholder, 'Search apps...'",
    ("Commit", "Commit message"): "the git commit popover's title stands above its one field, which is named "
                                  "for what it holds",
    ("Habits", "Habit name"): "the Habits list's heading stands above its first row; every row's field is a "
                              "habit's name, the first as the others",
}
faults = []


def wait_until(condition, seconds, step=0.05):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def catalogue_names(root):
    """Every widget kind a user can put on the strip: its id and its name, in the catalogue's order."""
    names = {}
    for path in sorted(glob.glob(os.path.join(root, "src/widgets/*/module.json"))) + sorted(
            glob.glob(os.path.join(root, "src/*/catalogue.json"))):
        with open(path, encoding="utf-8") as file:
            rows = json.load(file).get("catalogue", [])
        names.update({row["id"]: row["name"] for row in rows if row["id"] != "feednotices"})
    return names


def make_home(ids, extra=None):
    home = tempfile.mkdtemp(prefix="tessarine-a11y-")
    config = os.path.join(home, ".config", "vantorel.Tessarine")
    os.makedirs(config)
    # A repository for the git widget, so its popover shows its buttons.
    repo = os.path.join(home, "project")
    os.makedirs(repo)
    git = ["git", "-C", repo, "-c", "user.name=Test", "-c", "user.email=test@example.invalid"]
    subprocess.run(["git", "init", "-q", repo], check=True)
    with open(os.path.join(repo, "README"), "w", encoding="utf-8") as file:
        file.write("hello\n")
    subprocess.run(git + ["add", "README"], check=True)
    subprocess.run(git + ["commit", "-qm", "First"], check=True)
    with open(os.path.join(repo, "README"), "a", encoding="utf-8") as file:
        file.write("changed\n")
    groups = [{"id": "fg-work", "name": "Work", "widgetIds": ids}]
    values = {
        "focusGroups": {"data": base64.b64encode(json.dumps(groups).encode()).decode()},
        "focusGroup.activeId": {"string": "fg-work"},
        "git.selectedRepoPath": {"string": repo},
        "music.autohide": {"bool": False},
        "video.autohide": {"bool": False},
    }
    values.update(extra or {})
    path = os.path.join(config, "preferences.json")
    with open(path, "w", encoding="utf-8") as file:
        json.dump({"format": "vantorel.Tessarine.preferences", "version": 1, "values": values}, file)
    os.chmod(path, 0o600)
    return home


def children(node):
    try:
        return [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except gi.repository.GLib.Error:
        return []


def walk(node, depth=0):
    yield node, depth
    for child in children(node):
        if child is not None:
            yield from walk(child, depth + 1)


def actions(node):
    # The localised name is what Qt fills in ("Press", "ShowMenu"); the plain one can stay empty.
    warnings.simplefilter("ignore", DeprecationWarning)
    try:
        return [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]
    except (gi.repository.GLib.Error, TypeError, AttributeError):
        return []


def do_action(node, name):
    names = actions(node)
    if name not in names:
        return False
    return Atspi.Action.do_action(node, names.index(name))


def has_state(node, state):
    return node.get_state_set().contains(state)


def find_app(pid):
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def windows(app):
    """The program's windows on screen. A window made ahead of its first use (the palette's) is in the
    tree unshown until then."""
    return [w for w in children(app) if w is not None and has_state(w, Atspi.StateType.VISIBLE)]


def new_window(app, before):
    """A window on screen now that was not in `before`; None while there is none."""
    return next((w for w in windows(app) if w not in before), None)


def name_of(node):
    try:
        return (node.get_name() or "").strip()
    except gi.repository.GLib.Error:
        return ""


def role_of(node):
    """A node's role; None for one gone since it was heard of (a list's row a key press took away)."""
    try:
        return node.get_role()
    except gi.repository.GLib.Error:
        return None


def context_of(node):
    """The nearest named thing around a node: its strip item, or a labelled neighbour."""
    parent = node.get_parent()
    while parent is not None:
        if "ShowMenu" in actions(parent) and parent.get_role() == Atspi.Role.PUSH_BUTTON:
            return f"in the {name_of(parent)} item"
        for sibling in children(parent):
            if sibling is not None and name_of(sibling) and sibling.get_role() == Atspi.Role.LABEL:
                return f"beside {name_of(sibling)!r}"
        parent = parent.get_parent()
    return "alone"


def extents(node):
    try:
        box = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    except (gi.repository.GLib.Error, TypeError, AttributeError):
        return (0, 0, 0, 0)
    return (box.x, box.y, box.width, box.height)


class Tree:
    """One read of an accessible subtree: each node's role, states, name, extents, the labels tied to
    it and its children. Each node costs a D-Bus round trip per question through Atspi; here a whole
    level's questions are in flight at once, so a page of a few hundred nodes is read in a few dozen
    round trips however busy the machine is."""

    QUESTIONS = (
        ("org.a11y.atspi.Accessible", "GetChildren", None),
        ("org.a11y.atspi.Accessible", "GetRole", None),
        ("org.a11y.atspi.Accessible", "GetState", None),
        ("org.freedesktop.DBus.Properties", "Get", ("(ss)", ("org.a11y.atspi.Accessible", "Name"))),
        ("org.a11y.atspi.Component", "GetExtents", ("(u)", (0,))),
        ("org.a11y.atspi.Accessible", "GetRelationSet", None),
    )
    IN_FLIGHT = 400
    _bus = None

    class Node:
        __slots__ = ("ref", "parent", "role", "states", "name", "box", "labels", "children")

        def has(self, state):
            return (self.states >> int(state)) & 1 == 1

        def ancestors(self):
            up = self.parent
            while up is not None:
                yield up
                up = up.parent

    def __init__(self, top, keep=lambda node: node.has(Atspi.StateType.SHOWING)):
        """Reads `top` (an Atspi node) and, below each node `keep` holds for, its children."""
        self.nodes = []
        self.by_ref = {}
        self.top = top
        level = [((top.app.bus_name, top.path), None)]
        while level:
            answers = self._ask([(ref, question) for ref, _ in level for question in self.QUESTIONS])
            below = []
            for index, (ref, parent) in enumerate(level):
                kids, role, state, name, box, relations = answers[index * 6:index * 6 + 6]
                if role is None:
                    continue  # gone with its page
                node = Tree.Node()
                node.ref, node.parent, node.children = ref, parent, []
                node.role = Atspi.Role(role[0])
                words = state[0] if state else []
                node.states = sum(int(part) << (32 * i) for i, part in enumerate(words))
                node.name = (name[0] if name else "").strip()
                node.box = tuple(box[0]) if box else (0, 0, 0, 0)
                node.labels = [tuple(target) for kind, targets in (relations[0] if relations else [])
                               if kind == int(Atspi.RelationType.LABELLED_BY) for target in targets]
                if parent is not None:
                    parent.children.append(node)
                self.nodes.append(node)
                self.by_ref[ref] = node
                if parent is None or keep(node) or node.role == Atspi.Role.COMBO_BOX or any(
                        a.role == Atspi.Role.COMBO_BOX for a in node.ancestors()):
                    below.extend(((str(bus), str(path)), node) for bus, path in (kids[0] if kids else []))
            level = [(ref, parent) for ref, parent in below if ref not in self.by_ref]

    @classmethod
    def bus(cls):
        if cls._bus is None:
            session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                        GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
            cls._bus = Gio.DBusConnection.new_for_address_sync(
                address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        return cls._bus

    @classmethod
    def _ask(cls, questions):
        """Answers in order; None for a question the node did not answer (an interface it lacks)."""
        bus = cls.bus()
        answers = [None] * len(questions)
        waiting = set()
        context = GLib.MainContext.default()

        def answered(connection, result, index):
            try:
                answers[index] = connection.call_finish(result).unpack()
            except GLib.Error:
                pass
            waiting.discard(index)

        for start in range(0, len(questions), cls.IN_FLIGHT):
            for index in range(start, min(start + cls.IN_FLIGHT, len(questions))):
                (name, path), (interface, method, arguments) = questions[index]
                parameters = GLib.Variant(*arguments) if arguments else None
                waiting.add(index)
                bus.call(name, path, interface, method, parameters, None, Gio.DBusCallFlags.NO_AUTO_START,
                         60000, None, answered, index)
            end = time.monotonic() + 90
            while waiting and time.monotonic() < end:
                context.iteration(True)
        return answers

    def value(self, node, which):
        """A node's Value property (MinimumValue, MaximumValue, CurrentValue)."""
        (name, path) = node.ref
        return Tree.bus().call_sync(name, path, "org.freedesktop.DBus.Properties", "Get",
                                    GLib.Variant("(ss)", ("org.a11y.atspi.Value", which)), None,
                                    Gio.DBusCallFlags.NONE, 30000, None).unpack()[0]

    def set_value(self, node, value):
        (name, path) = node.ref
        Tree.bus().call_sync(name, path, "org.freedesktop.DBus.Properties", "Set",
                             GLib.Variant("(ssv)", ("org.a11y.atspi.Value", "CurrentValue", GLib.Variant("d", value))),
                             None, Gio.DBusCallFlags.NONE, 30000, None)

    def find(self, condition):
        return next((node for node in self.nodes if condition(node)), None)

    def atspi(self, node):
        """The Atspi object of a node, for acting on it: reached from the top by its place under each
        parent."""
        if node is None:
            return None
        places = []
        while node.parent is not None:
            places.append(node.parent.children.index(node))
            node = node.parent
        found = self.top
        for place in reversed(places):
            try:
                found = found.get_child_at_index(place)
            except gi.repository.GLib.Error:
                return None
            if found is None:
                return None
        return found

    def context_of(self, node):
        """The nearest named thing around a node: its strip item, or a label beside it."""
        for up in node.ancestors():
            if up.role == Atspi.Role.PUSH_BUTTON and up.name:
                return f"in the {up.name} item"
            for sibling in up.children:
                if sibling.name and sibling.role == Atspi.Role.LABEL:
                    return f"beside {sibling.name!r}"
        return "alone"

    def spoken_name(self, node):
        """What a screen reader says a control is: its name, and for a drop-down list the label tied to
        it, as on Linux the toolkit gives a drop-down list its current choice as its name."""
        tied = []
        if node.role == Atspi.Role.COMBO_BOX:
            tied = [label.name for label in (self.by_ref.get(ref) for ref in node.labels)
                    if label is not None and label.role == Atspi.Role.LABEL and label.name]
        return " ".join(tied) if tied else node.name


def labelled_by(node):
    """The names of the labels tied to a node (its labelled-by relation). The toolkit also ties a
    control to the titled group it sits in; that title names the group, not the control."""
    names = []
    try:
        relations = node.get_relation_set()
    except gi.repository.GLib.Error:
        return names
    for relation in relations:
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            targets = [relation.get_target(i) for i in range(relation.get_n_targets())]
            names.extend(name_of(t) for t in targets if t is not None and t.get_role() == Atspi.Role.LABEL)
    return [name for name in names if name]


def spoken_name(node):
    """What a screen reader says a control is: its name, and for a drop-down list the label tied to it,
    as on Linux the toolkit gives a drop-down list its current choice as its name."""
    tied = labelled_by(node) if node.get_role() == Atspi.Role.COMBO_BOX else []
    return " ".join(tied) if tied else name_of(node)


def plain(words):
    return " ".join(words.replace("&", "").split()).rstrip(":").strip()


def label_beside(node, labels, controls):
    """The words shown beside a control: the first label on its line left of it (after any control
    between), else the label just above it; None when it shows none."""
    x, y, w, h = node.box
    if w <= 0 or h <= 0:
        return None
    middle = y + h / 2
    same_line = [label for label in labels
                 if label.box[1] <= middle <= label.box[1] + label.box[3] and label.box[0] + label.box[2] <= x + 2]
    if same_line:
        same_line.sort(key=lambda label: label.box[0])
        # Labels after the nearest control to the left on the line belong to this control.
        before = [c for c in controls if c is not node and c.box[1] <= middle <= c.box[1] + c.box[3]
                  and c.box[0] + c.box[2] <= x + 2]
        start = max((c.box[0] + c.box[2] for c in before), default=None)
        own = [label for label in same_line if start is None or label.box[0] >= start - 2]
        return plain((own or same_line)[0].name)
    above = []
    for label in labels:
        lx, ly, lw, lh = label.box
        gap = y - (ly + lh)
        # Words set above a field as its label, not a paragraph explaining the section.
        short = len(label.name.split()) <= 6
        if short and -2 <= gap <= max(lh, 12) and lx < x + w and lx + lw > x - 4 and abs(lx - x) <= max(lh, 16):
            above.append((gap, label))
    if above:
        return plain(min(above, key=lambda found: found[0])[1].name)
    return None


def naming_faults(top, where, tree=None):
    """Every focusable control a person sees under `top` has a name; a control without words of its
    own is heard by the words shown beside it (or, with none shown, by a name of its own rather than its
    current choice). Differences allowed in ALLOWED_DIFFERENCES. Reads the tree once (or uses `tree`)."""
    tree = tree or Tree(top)
    found = []
    shown = [node for node in tree.nodes if node.has(Atspi.StateType.SHOWING)]
    labels = [node for node in shown if node.role == Atspi.Role.LABEL and plain(node.name)]
    controls = [node for node in shown if node.role in CONTROL_ROLES and node.has(Atspi.StateType.FOCUSABLE)]
    for node in shown:
        if not node.has(Atspi.StateType.FOCUSABLE):
            continue
        said = plain(tree.spoken_name(node))
        what = f"{where}: a {node.role.value_nick.replace('-', ' ')} {tree.context_of(node)}"
        if not said:
            # Whatever the keys can land on is said by its name: a bare pane is heard as nothing.
            found.append(f"{what} has no name")
            continue
        if node.role not in LABELLED_ROLES:
            continue
        beside = label_beside(node, labels, controls)
        if beside is None:
            choices = {item.name for item in tree.nodes if item.role == Atspi.Role.LIST_ITEM
                       and node in item.ancestors()}
            if node.role == Atspi.Role.COMBO_BOX and not node.labels and said in choices:
                found.append(f"{what} is heard by its choice {said!r}, not by what it is for")
            continue
        if said != beside and (beside, said) not in ALLOWED_DIFFERENCES:
            found.append(f"{what} is heard as {said!r} but shows {beside!r} beside it")
    return found

def strip_window(app):
    return wait_until(lambda: next((w for w in windows(app) if name_of(w) == "Tessarine strip"), None), 20)


def strip_items(strip):
    # The items are the strip's buttons that can both be pressed and open a menu; such a button inside
    # one (a control with a menu of its own) is a part of its item.
    found = []

    def visit(node):
        for child in children(node):
            if child is None:
                continue
            if child.get_role() == Atspi.Role.PUSH_BUTTON and "ShowMenu" in actions(child):
                found.append(child)
            else:
                visit(child)
    visit(strip)
    return found


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=False, timeout=10)


# Items whose press opens their popover, and items whose menu is a popover. The others run an action
# when pressed (start a timer, open a web page, switch dark mode), which a check should not set off.
PRESS_OPENS = {"Calendar Events", "Notes", "FaceTime", "Quick Text", "Maps", "Web Search", "Drives", "Drop Zone",
               "Files", "Share Zone", "Git", "System Monitor", "Voice Memos", "Actions", "Mood", "Commands"}
MENU_OPENS = {"Todos", "Emoji", "Drop Zone", "Share Zone", "Voice Memos", "Habits"}
OFF_THE_STRIP = {"weather": "Weather", "stocks": "Stocks"}
# Items whose press opens a window of its own in the screen's middle rather than a popover at the item.
OPENS_IN_THE_MIDDLE = {"Commands"}


def open_and_walk(app, target, action, what):
    """Runs the action, walks the popover it opens and closes it; False when none opened."""
    before = windows(app)
    if not do_action(target, action):
        faults.append(f"{what}: the {action} action failed")
        return False
    # A loaded machine may take seconds to build a popover's content before it shows.
    popover = wait_until(lambda: new_window(app, before), 20)
    if not popover:
        return False
    # Its content is built and laid out over the next turns of the event loop.
    time.sleep(0.3)
    if not name_of(popover):
        faults.append(f"{what}: the popover's window has no name")
    faults.extend(naming_faults(popover, what))
    xdotool("key", "Escape")
    if not wait_until(lambda: len(windows(app)) <= len(before), 5):
        faults.append(f"{what}: Escape did not close it")
    return True


def check_strip(app, look=""):
    strip = strip_window(app)
    if not strip:
        faults.append("no window named 'Tessarine strip'")
        return None
    items = wait_until(lambda: strip_items(strip), 20)
    if not items:
        faults.append("the strip shows no item a screen reader can press")
        return None
    # The git item reads its repository on a worker; its buttons come when it has.
    wait_until(lambda: any(name_of(node) == "Commit" for node, _ in walk(strip)), 10)
    faults.extend(naming_faults(strip, f"{look}the strip"))
    names = [name_of(item) for item in items]
    for name, item in zip(names, items):
        if not name:
            faults.append("a strip item without a name")
        if "Press" not in actions(item):
            faults.append(f"the {name} item has no press action")
    for name in sorted(PRESS_OPENS - set(names)):
        faults.append(f"no {name} item on the strip")
    for name in sorted(set(OFF_THE_STRIP.values()) & set(names)):
        faults.append(f"the {name} item shows although it is off the strip")
    for name, item in zip(names, items):
        if name in PRESS_OPENS and not open_and_walk(app, item, "Press", f"{look}the {name} popover"):
            faults.append(f"{look}pressing the {name} item through its press action opened no popover")
        if name in MENU_OPENS and not open_and_walk(app, item, "ShowMenu", f"{look}the {name} menu popover"):
            faults.append(f"{look}the {name} item's menu action opened no popover")
    commit = next((node for node, _ in walk(strip) if name_of(node) == "Commit"), None)
    if not commit or not open_and_walk(app, commit, "Press", f"{look}the git commit popover"):
        faults.append(f"{look}the git item's Commit button opened no popover")
    return strip


def check_configure_list(app, program, env, strip):
    # A second start shows the running program's configure window.
    subprocess.run([program], env=env, timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = wait_until(lambda: next((w for w in windows(app) if name_of(w) == "Configure Tessarine"), None), 20)
    if not window:
        faults.append("no configure window")
        return
    rows = {}
    listed = wait_until(lambda: next((n for n, _ in walk(window) if n.get_role() == Atspi.Role.LIST
                                      and name_of(n) == "Widgets"), None), 10)
    if not listed:
        faults.append("the configure window has no list named 'Widgets'")
        return
    for row in children(listed):
        if row is not None and row.get_role() == Atspi.Role.LIST_ITEM:
            rows[name_of(row)] = row
    if len(rows) < 20:
        faults.append(f"the widget list shows {len(rows)} rows")
    for name, row in rows.items():
        checked = has_state(row, Atspi.StateType.CHECKED)
        if checked == (name in OFF_THE_STRIP.values()):
            faults.append(f"the {name} row says {'on' if checked else 'off'} the strip; it is not")
        if "Toggle" not in actions(row):
            faults.append(f"the {name} row cannot be toggled")
    # Ticked in the window (a click on the row's check box), Weather comes onto the strip, and its row
    # says so to the screen reader.
    weather = rows.get("Weather")
    if weather is None:
        faults.append("no Weather row")
        return
    box = Atspi.Component.get_extents(weather, Atspi.CoordType.SCREEN)
    xdotool("mousemove", str(box.x + 14), str(box.y + box.height // 2), "click", "1")
    if not wait_until(lambda: "Weather" in [name_of(i) for i in strip_items(strip)], 10):
        faults.append("ticking the Weather row did not put Weather on the strip")
    if not wait_until(lambda: has_state(weather, Atspi.StateType.CHECKED), 5):
        faults.append("the Weather row does not say it is on the strip after it was ticked")
    check_page_switch(window, rows)


def check_page_switch(window, rows):
    # A widget with a dashboard: its page's two-way switch is heard as a pair of radio buttons naming
    # the page each shows, the open one checked; pressing the other moves the check.
    row = rows.get("Pomodoro")
    if row is None:
        faults.append("no Pomodoro row")
        return
    box = Atspi.Component.get_extents(row, Atspi.CoordType.SCREEN)
    xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1")

    def halves():
        found = {name_of(n): n for n, _ in walk(window)
                 if name_of(n) in ("Settings page", "Dashboard page") and has_state(n, Atspi.StateType.SHOWING)}
        return found if len(found) == 2 else None
    found = wait_until(halves, 10)
    if not found:
        faults.append("the Pomodoro page has no 'Settings page' and 'Dashboard page' switch")
        return
    for name, node in found.items():
        if node.get_role() != Atspi.Role.RADIO_BUTTON:
            faults.append(f"the page switch's '{name}' is heard as {node.get_role_name()}, not a radio button")
    if not has_state(found["Settings page"], Atspi.StateType.CHECKED) \
            or has_state(found["Dashboard page"], Atspi.StateType.CHECKED):
        faults.append("the page switch does not say the settings page is the open one")
    if not do_action(found["Dashboard page"], "Toggle"):
        do_action(found["Dashboard page"], "Press")
    if not wait_until(lambda: has_state(found["Dashboard page"], Atspi.StateType.CHECKED)
                      and not has_state(found["Settings page"], Atspi.StateType.CHECKED), 5):
        faults.append("pressing 'Dashboard page' did not move the switch's check")


def screen_rect():
    width, height = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
                                   timeout=10).stdout.split()
    return 0, 0, int(width), int(height)


def within_screen(node, screen):
    box = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    return (box.x >= screen[0] and box.y >= screen[1] and box.x + box.width <= screen[2]
            and box.y + box.height <= screen[3]), (box.x, box.y, box.width, box.height)


def check_metainfo_screen(root):
    """The AppStream metadata's display_length (the shortest side, in logical pixels) is at most the
    shortest side of the screen this check shows the program fits."""
    screen = screen_rect()
    shortest = min(screen[2], screen[3])
    tree = ElementTree.parse(os.path.join(root, "src/app/vantorel.Tessarine.metainfo.xml"))
    for length in tree.getroot().iter("display_length"):
        side = length.get("side", "shortest")
        needed = int(length.text.strip())
        if side == "shortest" and length.get("compare", "ge") == "ge" and needed > shortest:
            faults.append(f"the metainfo asks for a screen of at least {needed} px, but the program fits "
                          f"{screen[2]}x{screen[3]}")


def check_small_screen(app, names):
    """Every item the strip shows, and every popover its items open, lies within the screen."""
    screen = screen_rect()
    strip = strip_window(app)
    if not strip or not wait_until(lambda: strip_items(strip), 20):
        faults.append("no strip items")
        return
    # Items grow as what they show arrives after start (events read, a folder listed).
    time.sleep(3)
    for item in strip_items(strip):
        if not has_state(item, Atspi.StateType.SHOWING):
            continue  # behind the overflow item
        inside, box = within_screen(item, screen)
        if not inside:
            faults.append(f"the {name_of(item)} item lies off the screen at {box}")
    for item in strip_items(strip):
        name = name_of(item)
        if name not in names or not has_state(item, Atspi.StateType.SHOWING):
            continue
        before = windows(app)
        do_action(item, "Press")
        popover = wait_until(lambda: new_window(app, before), 20)
        if not popover:
            faults.append(f"pressing the {name} item opened no popover")
            continue
        # It takes its content's size over the next turns of the event loop.
        time.sleep(0.5)
        inside, box = within_screen(popover, screen)
        if not inside:
            faults.append(f"the {name} popover runs off the {screen[2]}x{screen[3]} screen at {box}")
        # It opens at its item, whether the item shows whole or cut down to its symbol: the item's
        # middle lies within the popover's width, below or above it.
        item_box = Atspi.Component.get_extents(item, Atspi.CoordType.SCREEN)
        middle = item_box.x + item_box.width // 2
        if name not in OPENS_IN_THE_MIDDLE and not box[0] <= middle <= box[0] + box[2]:
            faults.append(f"the {name} popover at {box} opened away from its item at {middle}")
        xdotool("key", "Escape")
        wait_until(lambda: len(windows(app)) <= len(before), 5)


class FocusWatch:
    """Counts the focus moves the program reports, as a screen reader hears them."""

    def __init__(self):
        self.moves = 0
        self._listener = Atspi.EventListener.new(self._heard)
        self._listener.register("object:state-changed:focused")

    def _heard(self, event):
        if event.detail1:
            self.moves += 1

    def pump(self, seconds):
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while context.iteration(False):
                pass
            time.sleep(0.02)

    def wait_for_move(self, since, seconds=5):
        end = time.monotonic() + seconds
        while self.moves <= since and time.monotonic() < end:
            self.pump(0.05)
        return self.moves > since


def press_until(watch, done, key_name, tries):
    """Presses a key until the condition holds, each time waiting until the focus has moved (on a busy
    machine it moves late); False when it never held."""
    for _ in range(tries):
        if done():
            return True
        before = watch.moves
        key(key_name)
        watch.wait_for_move(before)
    return done()


def key(*names):
    for name in names:
        xdotool("key", "--clearmodifiers", name)
        time.sleep(0.05)


def active_window_name():
    return subprocess.run(["xdotool", "getactivewindow", "getwindowname"], capture_output=True, text=True,
                          timeout=10).stdout.strip()


def check_keyboard_only(app, program, env):
    strip = strip_window(app)
    if not strip or not wait_until(lambda: strip_items(strip), 20):
        faults.append("no strip items")
        return
    # Started again from a launcher or a terminal, the program shows its configure window.
    subprocess.run([program], env=env, timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = wait_until(lambda: next((w for w in windows(app) if name_of(w) == "Configure Tessarine"), None), 20)
    if not window or not wait_until(lambda: active_window_name() == "Configure Tessarine", 10):
        faults.append("the configure window did not come forward")
        return
    listed = next((n for n, _ in walk(window) if n.get_role() == Atspi.Role.LIST and name_of(n) == "Widgets"), None)
    if not listed:
        faults.append("no widget list")
        return
    # Where the keys are when the window opens is the first thing a screen reader says.
    first = wait_until(lambda: [n for n, _ in walk(window) if has_state(n, Atspi.StateType.FOCUSED)], 5)
    if not first:
        faults.append("the configure window opened with the keys on nothing a screen reader can find")
    elif not spoken_name(first[-1]):
        faults.append(f"the configure window opened with the keys on a {first[-1].get_role_name()} without a name")
    # Tab through the window to the list, then down its rows to Notes, and Space.
    watch = FocusWatch()
    if not press_until(watch, lambda: has_state(listed, Atspi.StateType.FOCUSED), "Tab", 60):
        faults.append("Tab never reached the widget list")
        return
    rows = [r for r in children(listed) if r is not None and r.get_role() == Atspi.Role.LIST_ITEM]
    notes = next((r for r in rows if name_of(r) == "Notes"), None)
    # The arrows move the list's keys without opening a row's page: the row they are on is the focused one.
    if not press_until(watch, lambda: notes is not None and has_state(notes, Atspi.StateType.FOCUSED), "Down",
                       len(rows) + 1):
        faults.append("the arrows never reached the Notes row")
        return
    # Choosing the row shows its page; the list keeps the keys.
    wait_until(lambda: has_state(listed, Atspi.StateType.FOCUSED), 5)
    key("space")
    if not wait_until(lambda: "Notes" in [name_of(i) for i in strip_items(strip)], 10):
        faults.append("Space on the Notes row did not put Notes on the strip")
        return
    if not has_state(notes, Atspi.StateType.CHECKED):
        faults.append("the Notes row does not say it is on the strip")

    # Control-Alt-Space gives the strip the keys; End reaches the last item, Notes.
    key("ctrl+alt+space")
    note_item = next(i for i in strip_items(strip) if name_of(i) == "Notes")
    if not wait_until(lambda: any(has_state(i, Atspi.StateType.FOCUSED) for i in strip_items(strip)), 10):
        faults.append("Control-Alt-Space put the ring on no strip item")
        return
    key("End")
    if not press_until(watch, lambda: has_state(note_item, Atspi.StateType.FOCUSED), "Left",
                       len(strip_items(strip)) + 1):
        faults.append("the arrows never reached the Notes item")
        return
    if active_window_name() != "Configure Tessarine":
        faults.append(f"the strip took the active window from the configure window ({active_window_name()!r})")
    before = windows(app)
    key("Return")
    popover = wait_until(lambda: new_window(app, before), 10)
    if not popover:
        faults.append("Return on the Notes item opened no popover")
        return
    time.sleep(0.5)
    # Notes are short (a dozen letters by default).
    xdotool("type", "--delay", "20", "from keys")
    key("Return")
    if not wait_until(lambda: any(name_of(n) == "from keys" for n, _ in walk(popover)), 10):
        faults.append("the note typed into the popover did not show in it")
    key("Escape")
    if not wait_until(lambda: len(windows(app)) <= len(before), 10):
        faults.append("Escape did not close the Notes popover")
    key("Escape")
    if not wait_until(lambda: not any(has_state(i, Atspi.StateType.FOCUSED) for i in strip_items(strip)), 10):
        faults.append("Escape did not take the ring off the strip")
    # The keys are the configure window's again: Tab moves its focus.
    focused = lambda: [n for n, _ in walk(window) if has_state(n, Atspi.StateType.FOCUSED)]
    was = focused()
    key("Tab")
    if not wait_until(lambda: focused() != was, 5):
        faults.append("after Escape the keys did not go back to the configure window")
    if active_window_name() != "Configure Tessarine":
        faults.append(f"after Escape the active window is {active_window_name()!r}")
    # A key bound in the desktop's settings to `tessarine --focus-strip` does what Control-Alt-Space does.
    subprocess.run([program, "--focus-strip"], env=env, timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_until(lambda: any(has_state(i, Atspi.StateType.FOCUSED) for i in strip_items(strip)), 10):
        faults.append("tessarine --focus-strip put the ring on no strip item")
    key("Escape")
    if not wait_until(lambda: not any(has_state(i, Atspi.StateType.FOCUSED) for i in strip_items(strip)), 10):
        faults.append("Escape did not end what --focus-strip began")


def start_portal(portal_program, look="light"):
    """The stand-in desktop portal, serving a colour scheme the program follows; None when it did not
    start."""
    portal = subprocess.Popen([portal_program, look], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if portal.stdout.readline().strip() != "serving":
        stop_portal(portal)
        return None
    return portal


def set_look(portal, look):
    portal.stdin.write(look + "\n")
    portal.stdin.flush()


def stop_portal(portal):
    portal.stdin.close()
    try:
        portal.wait(10)
    except subprocess.TimeoutExpired:
        portal.kill()
        portal.wait(10)


class EventLog:
    """The events of the given kinds a screen reader hears, in order, as (kind, source, detail1)."""

    def __init__(self, *kinds):
        self.heard = []
        self._listener = Atspi.EventListener.new(lambda event: self.heard.append(
            (event.type, event.source, event.detail1)))
        for kind in kinds:
            self._listener.register(kind)

    def pump(self, seconds):
        FocusWatch.pump(self, seconds)

    def wait_for(self, condition, seconds):
        end = time.monotonic() + seconds
        while not condition() and time.monotonic() < end:
            self.pump(0.05)
        return condition()


def check_palette(app, program, env):
    """The command palette as a screen reader meets it: its search field is named; typing a query and
    pressing Down twice announces the third row (its title and kind) as the focused, selected row of
    the results list; Return runs that row."""
    strip = strip_window(app)
    if not strip or not wait_until(lambda: strip_items(strip), 20):
        faults.append("no strip items")
        return
    log = EventLog("object:state-changed:focused", "object:state-changed:selected")
    before = windows(app)
    subprocess.run([program, "--toggle-palette"], env=env, timeout=30, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    palette = wait_until(lambda: new_window(app, before), 20)
    if not palette:
        faults.append("the palette opened no window")
        return
    if name_of(palette) != "Commands":
        faults.append(f"the palette's window is heard as {name_of(palette)!r}")
    field = wait_until(lambda: next((n for n, _ in walk(palette) if n.get_role() in (Atspi.Role.ENTRY, Atspi.Role.TEXT)
                                     and has_state(n, Atspi.StateType.FOCUSED)), None), 10)
    if not field:
        faults.append("the palette's search field does not have the keys")
        return
    if name_of(field) != "Search commands":
        faults.append(f"the palette's search field is heard as {name_of(field)!r}")
    results = next((n for n, _ in walk(palette) if n.get_role() == Atspi.Role.LIST), None)
    if not results or not name_of(results):
        faults.append("the palette's results are not a named list")
        return

    def rows():
        return [r for r in children(results) if r is not None and role_of(r) == Atspi.Role.LIST_ITEM]

    xdotool("type", "--delay", "40", "add")
    if not log.wait_for(lambda: len(rows()) >= 3 and all(name_of(r).startswith("Add ") for r in rows()), 10):
        faults.append(f"typing 'add' listed {[name_of(r) for r in rows()]}")
        return
    third = rows()[2]
    wanted = name_of(third)
    for _ in range(2):
        key("Down")

    def announced():
        focused = [source for kind, source, detail in log.heard
                   if kind == "object:state-changed:focused" and detail == 1
                   and source is not None and role_of(source) == Atspi.Role.LIST_ITEM]
        return focused[-1] if focused else None

    if not log.wait_for(lambda: announced() is not None and name_of(announced()) == wanted, 10):
        row = announced()
        faults.append(f"after Down twice the screen reader heard {name_of(row) if row else None!r}, "
                      f"not the third row {wanted!r}")
        return
    row = announced()
    if not (row.get_description() or "").strip():
        faults.append(f"the announced row {wanted!r} says no kind")
    if not any(kind == "object:state-changed:selected" and detail == 1 and source is not None
               and name_of(source) == wanted for kind, source, detail in log.heard):
        faults.append(f"the third row {wanted!r} was never announced as selected")
    selected = [name_of(r) for r in rows() if has_state(r, Atspi.StateType.SELECTED)]
    if selected != [wanted]:
        faults.append(f"the results list says {selected} are selected, not {wanted!r}")
    key("Return")
    added = wanted[len("Add "):]
    if not wait_until(lambda: added in [name_of(i) for i in strip_items(strip)], 10):
        faults.append(f"Return did not run the announced row {wanted!r}: no {added} item on the strip")


def check_left_edge(app):
    """A strip on the left edge: each item is in the strip window's accessibility tree, where it shows
    on the screen, within the window, one under the other in strip order."""
    strip = strip_window(app)
    if not strip:
        faults.append("no window named 'Tessarine strip'")
        return
    items = wait_until(lambda: [i for i in strip_items(strip) if has_state(i, Atspi.StateType.SHOWING)], 20)
    if not items:
        faults.append("the left-edge strip's items are not in its window's accessibility tree")
        return
    # Items grow as what they show arrives after start.
    time.sleep(2)
    window = extents(strip)
    if window[0] != 0 or window[3] <= window[2]:
        faults.append(f"the strip window at {window} is not a strip on the left edge")
    tops = []
    for item in items:
        box = extents(item)
        inside = (box[2] > 0 and box[3] > 0 and box[0] >= window[0] and box[1] >= window[1]
                  and box[0] + box[2] <= window[0] + window[2] and box[1] + box[3] <= window[1] + window[3])
        if not inside:
            faults.append(f"the {name_of(item)} item is said to be at {box}, outside the strip window at {window}")
        tops.append(box[1])
    if tops != sorted(tops):
        faults.append(f"the items are not one under the other in strip order: tops {tops}")


def run_program(program, ids, check, values=None):
    home = make_home(ids, values)
    env = dict(os.environ)
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local/share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1",
        "NO_AT_BRIDGE": "0",
    })
    runtime = tempfile.mkdtemp(prefix="tessarine-a11y-run-")
    env["XDG_RUNTIME_DIR"] = runtime
    before = len(faults)
    with open(os.path.join(home, "program.log"), "w", encoding="utf-8") as log:
        process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=log)
        try:
            app = wait_until(lambda: find_app(process.pid), 30)
            if app:
                check(app, env)
            else:
                faults.append("the program never appeared on the accessibility bus")
        finally:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(10)
    if len(faults) > before:
        with open(os.path.join(home, "program.log"), encoding="utf-8", errors="replace") as log:
            faults.append("the program's log ends:\n  " + "  ".join(log.readlines()[-20:]))
    shutil.rmtree(home, ignore_errors=True)
    shutil.rmtree(runtime, ignore_errors=True)


def main():
    program, root = sys.argv[1], sys.argv[2]
    options = sys.argv[3:]
    small = "--small-screen" in options
    portal_program = options[options.index("--portal") + 1] if "--portal" in options else None
    catalogue = catalogue_names(root)
    if "--palette" in options:
        run_program(program, ["quicknote", "timer"], lambda app, env: check_palette(app, program, env))
    elif "--left-edge" in options:
        run_program(program, ["quicknote", "timer", "clipboard", "calendar", "weather"],
                    lambda app, env: check_left_edge(app), {"tessarine.barPosition": {"string": "left"}})
    elif "--keyboard-only" in options:
        run_program(program, ["calendar", "weather", "timer"],
                    lambda app, env: check_keyboard_only(app, program, env))
    elif small:
        check_metainfo_screen(root)
        # The popovers two at a time beside the others, in batches the small strip shows whole.
        openers = sorted(id for id, name in catalogue.items() if name in PRESS_OPENS)
        for batch in (openers[: len(openers) // 2], openers[len(openers) // 2:]):
            names = {catalogue[id] for id in batch}
            run_program(program, batch, lambda app, env, names=names: check_small_screen(app, names))
    else:
        ids = [i for i in catalogue if i not in OFF_THE_STRIP]

        portal = start_portal(portal_program) if portal_program else None
        if portal_program and not portal:
            faults.append("the stand-in portal did not start")

        def check(app, env):
            strip = None
            # Every popover in each look: pages and popovers build some controls anew for a look.
            for look in ("light", "dark") if portal else ("",):
                if portal:
                    set_look(portal, look)
                    time.sleep(1.0)
                strip = check_strip(app, f"{look} look, " if look else "")
            if strip:
                check_configure_list(app, program, env, strip)

        try:
            run_program(program, ids, check)
        finally:
            if portal:
                stop_portal(portal)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
