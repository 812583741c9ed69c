#!/usr/bin/python3
"""Finds the running program's text fields over AT-SPI, as a screen reader finds them, and pastes into
each the way a user does, in step with the test that runs it.

  text_field_walk.py PID PROGRAM walk [ROUTES]   every text field in every popover the strip opens, in
                                                 every page of the configure window, in the palette and
                                                 in the windows the configure window's toolbar opens
  text_field_walk.py PID PROGRAM open-page NAME  opens the configure window at the page of the widget
                                                 named NAME and leaves it open

ROUTES is a comma-separated list of control-v, middle-click and context-menu (default: all three; the
context menu's Paste on the first field of each window).
Nothing here names a field: a field is any editable text the walk meets, so a new one is covered.

The walk talks on its standard streams. For each field and route it prints
  paste ROUTE | WHERE | MULTI-LINE (0 or 1)
and waits for a line "go" on its input (the test starts measuring then), pastes, waits for the field
to settle, prints
  pasted CHARACTERS
and empties the field again. Other lines: "note ..." (what it could not do, and why), "open WHERE" when a
window opened, "done FIELDS" at the end. Clearing a field goes through AT-SPI, never through a selection
(selecting would take the primary selection from the program that holds the pasted text).
"""
import os
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)
TEXT_ROLES = {Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT}


def say(line):
    print(line, flush=True)


def wait_until(condition, seconds, step=0.05):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def children(node):
    try:
        return [c for c in (node.get_child_at_index(i) for i in range(node.get_child_count())) if c is not None]
    except GLib.Error:
        return []


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def name_of(node):
    try:
        return (node.get_name() or "").strip()
    except GLib.Error:
        return ""


def role_of(node):
    try:
        return node.get_role()
    except GLib.Error:
        return None


def has_state(node, state):
    try:
        return node.get_state_set().contains(state)
    except GLib.Error:
        return False


def actions(node):
    try:
        return [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]
    except (GLib.Error, TypeError, AttributeError):
        return []


def do_action(node, name):
    names = actions(node)
    try:
        return name in names and Atspi.Action.do_action(node, names.index(name))
    except GLib.Error:
        return False


def extents(node):
    try:
        return Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    except GLib.Error:
        return None


def count_of(node):
    try:
        return Atspi.Text.get_character_count(node)
    except GLib.Error:
        return -1


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=False, timeout=10)


def find_app(pid):
    for app in children(Atspi.get_desktop(0)):
        try:
            if app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


def windows(app):
    return children(app)


def label_near(node):
    """The field's own name, else the nearest label around it: how a person would point at it."""
    if name_of(node):
        return name_of(node)
    parent = node.get_parent()
    for _ in range(3):
        if parent is None:
            break
        for sibling in children(parent):
            if role_of(sibling) == Atspi.Role.LABEL and name_of(sibling):
                return name_of(sibling)
        parent = parent.get_parent()
    return "an unnamed field"


def text_fields(top):
    """Every editable text the window shows, once (a spin box's or a combo box's editor included)."""
    found = []
    for node in walk(top):
        if role_of(node) not in TEXT_ROLES:
            continue
        if not has_state(node, Atspi.StateType.EDITABLE) or not has_state(node, Atspi.StateType.VISIBLE):
            continue
        found.append(node)
    return found


def go():
    """Hands over to the test, which starts measuring, and waits for its word."""
    line = sys.stdin.readline()
    if line.strip() != "go":
        sys.exit(0)


def clear(field):
    try:
        Atspi.EditableText.set_text_contents(field, "")
    except GLib.Error:
        pass


def settle(field, seconds):
    """Waits until the field took something in and stopped growing, or `seconds` passed."""
    end = time.monotonic() + seconds
    last = count_of(field)
    while time.monotonic() < end:
        time.sleep(0.1)
        now = count_of(field)
        if now > 0 and now == last:
            return now
        last = now
    return count_of(field)


def on_screen(box, screen):
    return box and box.width > 4 and box.height > 4 and box.x >= 0 and box.y >= 0 and \
        box.x + box.width <= screen[0] and box.y + box.height <= screen[1]


def screen_size():
    out = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True, timeout=10).stdout.split()
    return int(out[0]), int(out[1])


def context_menu_paste(field, box):
    """Right-clicks the field and picks Paste from the menu that opens, by its mnemonic (a menu is a
    popup, which the accessibility tree does not list among the program's windows)."""
    xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "3")
    time.sleep(0.5)
    xdotool("key", "p")


def paste_into_fields(app, window, where, routes, screen, seen):
    fields = text_fields(window)
    for number, field in enumerate(fields):
        box = extents(field)
        key = (where, label_near(field), box.x if box else 0, box.y if box else 0)
        if key in seen:
            continue
        seen.add(key)
        multi = 1 if has_state(field, Atspi.StateType.MULTI_LINE) else 0
        try:
            spin = role_of(field.get_parent()) == Atspi.Role.SPIN_BUTTON
        except GLib.Error:
            spin = False
        label = f"{where} / {label_near(field)}"
        for route in routes:
            # The menu's Paste goes the way a key's paste does: one field of each window shows it.
            if route == "context-menu" and number > 0:
                continue
            clear(field)
            visible = on_screen(box, screen) and has_state(field, Atspi.StateType.SHOWING)
            if route != "control-v" and not visible:
                say(f"note {label}: {route} skipped, the field is not on the screen")
                continue
            say(f"paste {route} | {label} | {multi}")
            go()
            if route == "control-v":
                try:
                    Atspi.Component.grab_focus(field)
                except GLib.Error:
                    pass
                if visible and not has_state(field, Atspi.StateType.FOCUSED):
                    xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1")
                wait_until(lambda: has_state(field, Atspi.StateType.FOCUSED), 2)
                xdotool("key", "ctrl+v")
            elif route == "middle-click":
                xdotool("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "2")
            elif route == "context-menu":
                context_menu_paste(field, box)
            # A spin box's validator refuses a text; nothing comes, so its wait is short.
            say(f"pasted {settle(field, 0.6 if spin else 4)}")
        clear(field)
    return len(fields)


def close_windows_above(app, count):
    for _ in range(4):
        if len(windows(app)) <= count:
            return
        xdotool("key", "Escape")
        wait_until(lambda: len(windows(app)) <= count, 3)


def strip_window(app):
    return wait_until(lambda: next((w for w in windows(app) if name_of(w) == "Tessarine strip"), None), 30)


def strip_openers(strip):
    """Everything on the strip a press may open a popover with: its items, by press and by menu."""
    openers = []
    for node in walk(strip):
        if role_of(node) == Atspi.Role.PUSH_BUTTON and "ShowMenu" in actions(node):
            openers.append((node, "Press"))
            openers.append((node, "ShowMenu"))
    return openers


def walk_popovers(app, routes, screen, seen):
    strip = strip_window(app)
    if not strip:
        say("note no strip window")
        return 0
    wait_until(lambda: strip_openers(strip), 20)
    total = 0
    base = len(windows(app))
    for node, action in strip_openers(strip):
        what = f"popover {name_of(node) or 'unnamed'}" + (" (menu)" if action == "ShowMenu" else "")
        if any(w == what for w, _ in seen_windows):
            continue
        close_windows_above(app, base)
        before = len(windows(app))
        if not do_action(node, action):
            continue
        popover = wait_until(lambda: len(windows(app)) > before and windows(app)[-1], 4)
        if not popover:
            continue
        seen_windows.append((what, popover))
        say(f"open {what}")
        # Its content is built over the next turns of the event loop.
        time.sleep(0.5)
        total += paste_into_fields(app, popover, what, routes, screen, seen)
        close_windows_above(app, base)
    return total


seen_windows = []


def open_configure_window(app, program, env):
    subprocess.run([program], env=env, timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return wait_until(lambda: next((w for w in windows(app) if name_of(w) == "Configure Tessarine"), None), 30)


def widget_rows(window):
    listed = wait_until(lambda: next((n for n in walk(window) if role_of(n) == Atspi.Role.LIST
                                      and name_of(n) == "Widgets"), None), 10)
    if not listed:
        return None, []
    return listed, [r for r in children(listed) if role_of(r) == Atspi.Role.LIST_ITEM]


def select_row(row):
    box = extents(row)
    # The row's far end: its check box sits at the start.
    xdotool("mousemove", str(box.x + box.width - 24), str(box.y + box.height // 2), "click", "1")


def walk_configure(app, program, env, routes, screen, seen):
    window = open_configure_window(app, program, env)
    if not window:
        say("note no configure window")
        return 0
    say("open configure window")
    total = 0
    listed, rows = widget_rows(window)
    # The sidebar's own buttons (focus groups, the settings row) open pages too.
    sidebar = listed.get_parent() if listed else None
    pages = [("row", r) for r in rows]
    if sidebar is not None:
        pages += [("button", b) for b in walk(sidebar) if role_of(b) == Atspi.Role.PUSH_BUTTON and name_of(b)]
    for kind, node in pages:
        name = name_of(node)
        if kind == "row":
            select_row(node)
        else:
            do_action(node, "Press")
        time.sleep(0.6)
        total += paste_into_fields(app, window, f"configure {name}", routes, screen, seen)
    # What the window's own buttons above its pages open (the feedback form): its buttons one or two
    # levels down, outside the sidebar and the pages.
    near = [c for c in children(window)] + [g for c in children(window) for g in children(c)]
    for button in [b for b in near if role_of(b) == Atspi.Role.PUSH_BUTTON]:
        before = len(windows(app))
        do_action(button, "Press")
        sheet = wait_until(lambda: len(windows(app)) > before and windows(app)[-1], 5)
        if not sheet:
            continue
        say(f"open configure {name_of(button)}")
        time.sleep(0.5)
        total += paste_into_fields(app, sheet, f"configure {name_of(button)}", routes, screen, seen)
        close_windows_above(app, before)
    return total


def walk_palette(app, program, env, routes, screen, seen):
    before = len(windows(app))
    subprocess.run([program, "--toggle-palette"], env=env, timeout=30, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    palette = wait_until(lambda: len(windows(app)) > before and windows(app)[-1], 10)
    if not palette:
        say("note the palette did not open")
        return 0
    time.sleep(0.5)
    total = paste_into_fields(app, palette, "palette", routes, screen, seen)
    close_windows_above(app, before)
    return total


def main():
    pid, program, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    env = dict(os.environ)
    app = wait_until(lambda: find_app(pid), 60)
    if not app:
        say("note the program never appeared on the accessibility bus")
        say("done 0")
        return 1
    if mode == "open-page":
        window = open_configure_window(app, program, env)
        _, rows = widget_rows(window) if window else (None, [])
        row = next((r for r in rows if name_of(r) == sys.argv[4]), None)
        if not row:
            say(f"note no row named {sys.argv[4]}")
            return 1
        say("ready")
        go()
        select_row(row)
        say("selected")
        return 0
    routes = (sys.argv[4] if len(sys.argv) > 4 else "control-v,middle-click,context-menu").split(",")
    screen = screen_size()
    seen = set()
    total = walk_popovers(app, routes, screen, seen)
    total += walk_palette(app, program, env, routes, screen, seen)
    total += walk_configure(app, program, env, routes, screen, seen)
    say(f"done {total}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
