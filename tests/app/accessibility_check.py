#!/usr/bin/python3
"""What a screen reader finds in the running program, read over AT-SPI as Orca reads it.

Run inside a private X server and session bus (tests/support/run-x11 dbus-run-session -- ...), with
the tessarine program and the source root as arguments. Every widget kind is put on the strip of a
throw-away home; the check then asserts that
  - every strip item is a button with a press action, and pressing it through AT-SPI opens its popover
    (or runs its action);
  - every button in every popover so opened has a name;
  - the configure window's widget list says which widgets are on the strip (checked rows), and
    unticking one through AT-SPI takes it off the strip.
With --small-screen (run on a 1024 x 600 screen) it checks instead, in two starts with half the
popover items each, that every item the strip shows and every popover they open lies within the screen,
and that each popover opens at its item.
With --keyboard-only it uses the program with the keyboard alone (xdotool keys; AT-SPI only watches):
the configure window opens, Tab reaches the widget list and Space puts Notes on the strip, Control-Alt-
Space and the arrows reach the Notes item, Return opens its popover, a note is typed into it, and Escape
twice gives the keys back to the configure window; `tessarine --focus-strip` then does what Control-Alt-
Space did.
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

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

BUTTON_ROLES = {Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON}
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


def make_home(ids):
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
    return [w for w in children(app) if w is not None]


def name_of(node):
    try:
        return (node.get_name() or "").strip()
    except gi.repository.GLib.Error:
        return ""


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


def unnamed_buttons(top, where):
    found = []
    for node, _ in walk(top):
        try:
            role = node.get_role()
        except gi.repository.GLib.Error:
            continue
        if role in BUTTON_ROLES and not name_of(node) and has_state(node, Atspi.StateType.SHOWING):
            found.append(f"{where}: a {node.get_role_name()} without a name ({context_of(node)})")
    return found


def strip_window(app):
    return wait_until(lambda: next((w for w in windows(app) if name_of(w) == "Tessarine strip"), None), 20)


def strip_items(strip):
    # The items are the strip's buttons that can both be pressed and open a menu.
    return [node for node, _ in walk(strip)
            if node.get_role() == Atspi.Role.PUSH_BUTTON and "ShowMenu" in actions(node)]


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
    before = len(windows(app))
    if not do_action(target, action):
        faults.append(f"{what}: the {action} action failed")
        return False
    # A loaded machine may take seconds to build a popover's content before it shows.
    popover = wait_until(lambda: len(windows(app)) > before and windows(app)[-1], 20)
    if not popover:
        return False
    # Its content is built and laid out over the next turns of the event loop.
    time.sleep(0.3)
    faults.extend(unnamed_buttons(popover, what))
    xdotool("key", "Escape")
    if not wait_until(lambda: len(windows(app)) <= before, 5):
        faults.append(f"{what}: Escape did not close it")
    return True


def check_strip(app):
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
    faults.extend(unnamed_buttons(strip, "the strip"))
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
        if name in PRESS_OPENS and not open_and_walk(app, item, "Press", f"the {name} popover"):
            faults.append(f"pressing the {name} item through its press action opened no popover")
        if name in MENU_OPENS and not open_and_walk(app, item, "ShowMenu", f"the {name} menu popover"):
            faults.append(f"the {name} item's menu action opened no popover")
    commit = next((node for node, _ in walk(strip) if name_of(node) == "Commit"), None)
    if not commit or not open_and_walk(app, commit, "Press", "the git commit popover"):
        faults.append("the git item's Commit button opened no popover")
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


def screen_rect():
    width, height = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
                                   timeout=10).stdout.split()
    return 0, 0, int(width), int(height)


def within_screen(node, screen):
    box = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    return (box.x >= screen[0] and box.y >= screen[1] and box.x + box.width <= screen[2]
            and box.y + box.height <= screen[3]), (box.x, box.y, box.width, box.height)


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
        before = len(windows(app))
        do_action(item, "Press")
        popover = wait_until(lambda: len(windows(app)) > before and windows(app)[-1], 20)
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
        wait_until(lambda: len(windows(app)) <= before, 5)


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
    # Tab through the window to the list, then down its rows to Notes, and Space.
    watch = FocusWatch()
    if not press_until(watch, lambda: has_state(listed, Atspi.StateType.FOCUSED), "Tab", 60):
        faults.append("Tab never reached the widget list")
        return
    rows = [r for r in children(listed) if r is not None and r.get_role() == Atspi.Role.LIST_ITEM]
    notes = next((r for r in rows if name_of(r) == "Notes"), None)
    if not press_until(watch, lambda: notes is not None and has_state(notes, Atspi.StateType.SELECTED), "Down",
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
    before = len(windows(app))
    key("Return")
    popover = wait_until(lambda: len(windows(app)) > before and windows(app)[-1], 10)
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
    if not wait_until(lambda: len(windows(app)) <= before, 10):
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


def run_program(program, ids, check):
    home = make_home(ids)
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
    small = "--small-screen" in sys.argv[3:]
    catalogue = catalogue_names(root)
    if "--keyboard-only" in sys.argv[3:]:
        run_program(program, ["calendar", "weather", "timer"],
                    lambda app, env: check_keyboard_only(app, program, env))
    elif small:
        # The popovers two at a time beside the others, in batches the small strip shows whole.
        openers = sorted(id for id, name in catalogue.items() if name in PRESS_OPENS)
        for batch in (openers[: len(openers) // 2], openers[len(openers) // 2:]):
            names = {catalogue[id] for id in batch}
            run_program(program, batch, lambda app, env, names=names: check_small_screen(app, names))
    else:
        ids = [i for i in catalogue if i not in OFF_THE_STRIP]

        def check(app, env):
            strip = check_strip(app)
            if strip:
                check_configure_list(app, program, env, strip)

        run_program(program, ids, check)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
