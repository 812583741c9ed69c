"""A program's accessibility tree read straight off the accessibility bus, a whole view at a time.

Each question a screen reader asks of a node (its role, its states, its name, its children) is one
round trip to the program's main thread. Asked one after another over the few hundred nodes of a
settings page on a loaded machine, they add up to seconds a view. Here the questions about one level of
the tree go out together and their answers are taken as they come, so reading a view costs about one
round trip per level of its depth. What acts on one node (a press, a paste's count) is asked directly.
"""
import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"
ROOT = "/org/a11y/atspi/accessible/root"
# A question left unanswered this long is a program that stopped answering: the test says so.
CALL_TIMEOUT_MS = 60000
# An item view's children are its cells, not widgets: no field or button of its own lives there.
CELL_HOLDERS = {int(r) for r in (Atspi.Role.LIST, Atspi.Role.LIST_BOX, Atspi.Role.TABLE, Atspi.Role.TREE,
                                 Atspi.Role.TREE_TABLE)}


def has(states, state):
    """Whether a state set as the bus sends it (two words of bits) holds `state`."""
    state = int(state)
    return bool(states) and len(states) > state // 32 and bool((states[state // 32] >> (state % 32)) & 1)


class Node:
    """One accessible object. `role`, `states`, `name` and `kids` are as the last read of its view
    found them; the methods ask the program now."""

    def __init__(self, tree, bus, path, parent=None):
        self.tree, self.bus, self.path, self.parent = tree, bus, path, parent
        self.role = None
        self.states = None
        self.name = ""
        self.kids = []

    def __eq__(self, other):
        return isinstance(other, Node) and (self.bus, self.path) == (other.bus, other.path)

    def __hash__(self):
        return hash((self.bus, self.path))

    def has(self, state):
        return has(self.states, state)

    def call(self, interface, method, arguments=None):
        return self.tree.call(self, interface, method, arguments)

    def live_name(self):
        reply = self.call(PROPERTIES, "Get", GLib.Variant("(ss)", (ACCESSIBLE, "Name")))
        return (reply[0] or "").strip() if reply else ""

    def live_has(self, state):
        reply = self.call(ACCESSIBLE, "GetState")
        return has(reply[0], state) if reply else False

    def children(self):
        reply = self.call(ACCESSIBLE, "GetChildren")
        return [Node(self.tree, bus, path, self) for bus, path in reply[0]] if reply else []

    def actions(self):
        reply = self.call("org.a11y.atspi.Action", "GetActions")
        return [name for name, _, _ in reply[0]] if reply else []

    def do_action(self, name):
        names = self.actions()
        if name not in names:
            return False
        reply = self.call("org.a11y.atspi.Action", "DoAction", GLib.Variant("(i)", (names.index(name),)))
        return bool(reply and reply[0])

    def extents(self):
        reply = self.call("org.a11y.atspi.Component", "GetExtents", GLib.Variant("(u)", (0,)))
        return reply[0] if reply else None

    def grab_focus(self):
        reply = self.call("org.a11y.atspi.Component", "GrabFocus")
        return bool(reply and reply[0])

    def character_count(self):
        reply = self.call(PROPERTIES, "Get", GLib.Variant("(ss)", ("org.a11y.atspi.Text", "CharacterCount")))
        return reply[0] if reply else -1

    def set_text(self, text):
        self.call("org.a11y.atspi.EditableText", "SetTextContents", GLib.Variant("(s)", (text,)))


class Tree:
    def __init__(self):
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                    GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None).unpack()[0]
        self.connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def call(self, node, interface, method, arguments=None):
        try:
            return self.connection.call_sync(node.bus, node.path, interface, method, arguments, None,
                                             Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None).unpack()
        except GLib.Error:
            return None

    def application(self, pid):
        """The root of the program with this process id, once it joined the bus; else None."""
        registry = Node(self, "org.a11y.atspi.Registry", ROOT)
        for app in registry.children():
            try:
                owner = self.connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                  GLib.Variant("(s)", (app.bus,)), None, Gio.DBusCallFlags.NONE,
                                                  CALL_TIMEOUT_MS, None).unpack()[0]
            except GLib.Error:
                continue
            if owner == pid:
                return Node(self, app.bus, ROOT)
        return None

    def ask_all(self, questions):
        """Sends every (node, interface, method, arguments, take) at once and hands each answer to its
        `take` as it comes; returns when all are answered (a question that failed is dropped)."""
        pending = [0]

        def answered(connection, result, take):
            pending[0] -= 1
            try:
                take(connection.call_finish(result).unpack())
            except GLib.Error:
                pass

        for node, interface, method, arguments, take in questions:
            pending[0] += 1
            self.connection.call(node.bus, node.path, interface, method, arguments, None, Gio.DBusCallFlags.NONE,
                                 CALL_TIMEOUT_MS, None, answered, take)
        context = GLib.MainContext.default()
        while pending[0]:
            context.iteration(True)

    def fill(self, nodes):
        """Reads each node's role, states, name and children, asked together."""
        questions = []
        for node in nodes:
            def set_role(reply, node=node):
                node.role = reply[0]

            def set_states(reply, node=node):
                node.states = reply[0]

            def set_name(reply, node=node):
                node.name = (reply[0] or "").strip()

            def set_kids(reply, node=node):
                node.kids = [Node(self, bus, path, node) for bus, path in reply[0]]

            questions += [(node, ACCESSIBLE, "GetRole", None, set_role),
                          (node, ACCESSIBLE, "GetState", None, set_states),
                          (node, PROPERTIES, "Get", GLib.Variant("(ss)", (ACCESSIBLE, "Name")), set_name),
                          (node, ACCESSIBLE, "GetChildren", None, set_kids)]
        self.ask_all(questions)
        return nodes

    def read(self, top):
        """Reads what `top` shows: each shown node's role, states, name and children, level by level.
        A hidden node's subtree (another page of a stack, a closed section) is not read, nor an item
        view's cells. Returns the shown nodes in reading order, `top` first."""
        level = [top]
        while level:
            self.fill(level)
            level = [kid for node in level if node.has(Atspi.StateType.VISIBLE) and node.role not in CELL_HOLDERS
                     for kid in node.kids]
        shown = []
        stack = [top]
        while stack:
            node = stack.pop()
            if not node.has(Atspi.StateType.VISIBLE):
                continue
            shown.append(node)
            if node.role not in CELL_HOLDERS:
                stack.extend(reversed(node.kids))
        return shown

    def actions_of(self, nodes):
        """Each node's action names, asked together."""
        found = {}
        questions = []
        for node in nodes:
            def take(reply, node=node):
                found[node] = [name for name, _, _ in reply[0]]
            questions.append((node, "org.a11y.atspi.Action", "GetActions", None, take))
        self.ask_all(questions)
        return [found.get(node, []) for node in nodes]
