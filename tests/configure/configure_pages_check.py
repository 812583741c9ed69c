#!/usr/bin/python3
"""Every widget's page of the running program's configure window, as a person and a screen reader meet it.

Run inside a private X server and session bus (tests/support/run-x11 dbus-run-session -- ...), with
the tessarine program, the stand-in desktop portal, the source root and a folder for screenshots as
arguments; a QT_SCALE_FACTOR in the environment reaches the program. In the light and then the dark
look, for every row of the window's widget list, it asserts that
  - the window, title bar and border included, lies within the screen's available area (the screen
    less the strip's reserved edge);
  - every focusable control has a name a screen reader can say, and one without words of its own is
    heard by the words shown beside it (accessibility_check.naming_faults, with its table of allowed
    differences), on every page and in the feedback form;
  - every number field shows its digits (read back from the screen's pixels), at every scroll position
    of the page and of the window;
and that the strip's update notice (a feed on a local server offers a newer version) keeps its light
symbol on its dark capsule once the configure window has opened, and that the window opens with the
keys on a control a screen reader can name.
A picture of each page in each look is saved for a person to look at. Exits 0 when all hold, 1 with
one line per fault otherwise.
"""
import faulthandler
import http.server
import json
import os
import signal
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no cache left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
import accessibility_check as a11y  # noqa: E402
from accessibility_check import Atspi, children, has_state, name_of, wait_until, windows  # noqa: E402

faults = []


def run(*arguments):
    return subprocess.run(arguments, capture_output=True, text=True, timeout=30).stdout


def numbers(text):
    return [int(part) for part in text.replace(",", " ").split() if part.lstrip("-").isdigit()]


def work_area():
    found = numbers(run("xprop", "-root", "_NET_WORKAREA").partition("=")[2])
    return tuple(found[:4]) if len(found) >= 4 else None


def window_id(title):
    found = run("xdotool", "search", "--name", f"^{title}$").split()
    return found[-1] if found else None


def client_rect(window):
    info = run("xwininfo", "-id", window)
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    try:
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]), int(values["Width"]),
                int(values["Height"]))
    except (KeyError, ValueError):
        return None


def frame_rect(window):
    client = client_rect(window)
    extents = numbers(run("xprop", "-id", window, "_NET_FRAME_EXTENTS").partition("=")[2])
    if client is None:
        return None
    left, right, top, bottom = extents[:4] if len(extents) >= 4 else (0, 0, 0, 0)
    return client[0] - left, client[1] - top, client[2] + left + right, client[3] + top + bottom


def inside(inner, outer):
    return (inner[0] >= outer[0] and inner[1] >= outer[1] and inner[0] + inner[2] <= outer[0] + outer[2]
            and inner[1] + inner[3] <= outer[1] + outer[3])


def intersect(a, b):
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (left, top, max(0, right - left), max(0, bottom - top))


class Screen:
    """One picture of the whole screen, its pixels read from a PPM that ImageMagick's import writes."""

    def __init__(self, png=None):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True, timeout=30).stdout
        header, offset = [], 0
        while len(header) < 4:
            end = data.index(b"\n", offset)
            line = data[offset:end]
            offset = end + 1
            if line.startswith(b"#"):
                continue
            header.extend(line.split())
        self.width, self.height, depth = int(header[1]), int(header[2]), int(header[3])
        assert header[0] == b"P6" and depth == 255
        self.pixels = data[offset:]
        if png:
            subprocess.run(["import", "-window", "root", png], timeout=30, check=False)

    def lightness(self, x, y):
        i = (y * self.width + x) * 3
        r, g, b = self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]
        return (max(r, g, b) + min(r, g, b)) // 2

    def ink(self, rect):
        """Pixels of the rectangle that stand well apart from its most common lightness (its field)."""
        values = [self.lightness(x, y) for y in range(rect[1], rect[1] + rect[3])
                  for x in range(rect[0], rect[0] + rect[2]) if 0 <= x < self.width and 0 <= y < self.height]
        if not values:
            return 0
        field = max(set(values), key=values.count)
        return sum(1 for value in values if abs(value - field) > 80)


class Geometry:
    """Maps AT-SPI's extents onto the screen's pixels; under a scale factor they may be either."""

    def __init__(self, node, window):
        box = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
        client = client_rect(window)
        self.ratio = client[2] / box.width if box.width > 0 else 1.0
        if abs(self.ratio - 1.0) < 0.05:
            self.ratio = 1.0

    def rect(self, node):
        """A node's extents in pixels: a read tree's node, or an Atspi object asked now."""
        box = node.box if isinstance(node, a11y.Tree.Node) else a11y.extents(node)
        return tuple(round(v * self.ratio) for v in box)

    def visible(self, node):
        """The part of a node its ancestors (scrolled viewports among them) leave on screen."""
        shown = self.rect(node)
        for up in node.ancestors():
            if shown[2] <= 0:
                break
            shown = intersect(shown, self.rect(up))
        return shown


def describe(node, tree):
    return f"a {node.role.value_nick.replace('-', ' ')} {tree.context_of(node)}"


def scroll_bars(tree):
    """The window's and the page's scroll bars; a list's or a text's own scroll bar is left alone."""
    bars = []
    for node in tree.nodes:
        if node.role != Atspi.Role.SCROLL_BAR or not node.has(Atspi.StateType.SHOWING):
            continue
        if any(a.role in (Atspi.Role.LIST, Atspi.Role.TABLE, Atspi.Role.TEXT, Atspi.Role.TREE)
               for a in node.ancestors()):
            continue
        try:
            if tree.value(node, "MaximumValue") > tree.value(node, "MinimumValue"):
                bars.append(node)
        except Exception:  # noqa: BLE001
            continue
    return bars


def positions(tree, bar):
    low, high = tree.value(bar, "MinimumValue"), tree.value(bar, "MaximumValue")
    step = max(60.0, (high - low) / 3)
    values, value = [], low
    while value < high:
        values.append(value)
        value += step
    return values + [high]


def scroll_states(tree, bars):
    """Each scroll bar through its positions, the others first at their start and then at their end:
    a field at a page's right end, under the window's own scrolling, is reached without trying every
    combination of positions."""
    if not bars:
        yield None
        return
    for others_at_end in (False, True):
        for bar in bars:
            for other in bars:
                if other is not bar:
                    tree.set_value(other, tree.value(other, "MaximumValue" if others_at_end else "MinimumValue"))
            for value in positions(tree, bar):
                tree.set_value(bar, value)
                yield None
    for bar in bars:
        tree.set_value(bar, tree.value(bar, "MinimumValue"))


def check_digits(window, tree, geometry, page, look, shot):
    """Each spin box wholly on screen shows ink in its text part, whatever the scroll positions. The
    screen is read only at the scroll positions that bring a field not yet checked into view."""
    checked, seen = set(), 0
    if not any(n.role == Atspi.Role.SPIN_BUTTON for n in tree.nodes):
        return
    bounds = a11y.screen_rect()
    for _ in scroll_states(tree, scroll_bars(tree)):
        time.sleep(0.25)
        now = a11y.Tree(window)
        boxes = [n for n in now.nodes if n.role == Atspi.Role.SPIN_BUTTON and n.has(Atspi.StateType.SHOWING)]
        if not boxes:
            return
        fields = []
        for box in boxes:
            rect = geometry.rect(box)
            if rect[2] <= 0 or geometry.visible(box) != rect or not inside(rect, bounds):
                continue
            # The text part: inside the frame, left of the arrows.
            inset = max(2, round(3 * geometry.ratio))
            arrows = round(rect[3] * 0.9)
            text = (rect[0] + inset, rect[1] + inset, rect[2] - arrows - 2 * inset, rect[3] - 2 * inset)
            key = (box.name or describe(box, now), text[2] > 0)
            if key not in checked:
                checked.add(key)
                fields.append((box, rect, text))
        if not fields and seen:
            continue
        screen = Screen(shot if seen == 0 else None)
        seen += 1
        for box, rect, text in fields:
            if text[2] <= 0 or screen.ink(text) < 6:
                faults.append(f"{look} look, {page}: the number field {box.name!r} shows no digits "
                              f"at {rect}; see {shot}")


def select_row(listed, index, rows, window):
    """Chooses a row as a keyboard user does: the list takes the focus, Home, then Down a row at a time,
    and Return opens the row the keys are on (moving alone leaves the page shown as it is)."""
    if index == 0 or not has_state(listed, Atspi.StateType.FOCUSED):
        subprocess.run(["xdotool", "windowactivate", "--sync", window], timeout=10, check=False)
        if not has_state(listed, Atspi.StateType.FOCUSED):
            a11y.press_until(a11y.FocusWatch(), lambda: has_state(listed, Atspi.StateType.FOCUSED), "Tab", 60)
        a11y.key("Home")
        for _ in range(index):
            a11y.key("Down")
    else:
        a11y.key("Down")
    a11y.key("Return")
    return wait_until(lambda: has_state(rows[index], Atspi.StateType.SELECTED), 10)


def check_look(app, window_node, look, shots):
    window = window_id("Configure Tessarine")
    if not window:
        faults.append(f"{look} look: no X window titled 'Configure Tessarine'")
        return
    area = work_area()
    frame = frame_rect(window)
    if area is None or frame is None:
        faults.append(f"{look} look: the work area or the window's frame could not be read")
    elif not inside(frame, area):
        faults.append(f"{look} look: the window's frame {frame} is not within the available area {area}")
    geometry = Geometry(window_node, window)
    found = a11y.Tree(window_node)
    listed = found.atspi(found.find(lambda n: n.role == Atspi.Role.LIST and n.name == "Widgets"))
    if not listed:
        faults.append(f"{look} look: no widget list")
        return
    rows = [r for r in children(listed) if r is not None and r.get_role() == Atspi.Role.LIST_ITEM]
    if len(rows) < 20:
        faults.append(f"{look} look: the widget list shows {len(rows)} rows")
    for index, row in enumerate(rows):
        page = name_of(row)
        print(f"{look} look: the {page} page", file=sys.stderr, flush=True)
        if not select_row(listed, index, rows, window):
            faults.append(f"{look} look: the keys did not choose the {page} row "
                          f"(the active window is {a11y.active_window_name()!r})")
            print(faults[-1], file=sys.stderr, flush=True)
            continue
        # The page is built and laid out over the next turns of the event loop.
        time.sleep(0.6)
        shot = os.path.join(shots, f"configure-{look}-{''.join(c for c in page if c.isalnum())}.png")
        # A picture left by an earlier run would pass for this one's.
        if os.path.exists(shot):
            os.remove(shot)
        started = time.monotonic()
        tree = a11y.Tree(window_node)
        faults.extend(a11y.naming_faults(window_node, f"{look} look, {page} page", tree))
        check_digits(window_node, tree, geometry, f"{page} page", look, shot)
        print(f"{look} look: the {page} page checked in {time.monotonic() - started:.1f} s ({len(tree.nodes)} nodes)",
              file=sys.stderr, flush=True)
        if not os.path.exists(shot):
            Screen(shot)
    frame = frame_rect(window)
    if frame and area and not inside(frame, area):
        faults.append(f"{look} look: after the pages the window's frame {frame} left the available area {area}")
    check_feedback_form(app, window_node, look, shots)


def check_feedback_form(app, window_node, look, shots):
    """The feedback form, opened from the window's button as a screen reader would press it."""
    found = a11y.Tree(window_node)
    button = found.atspi(found.find(lambda n: n.role == Atspi.Role.PUSH_BUTTON and n.name == "Beta Feedback"))
    if not button:
        faults.append(f"{look} look: no Beta Feedback button")
        return
    a11y.do_action(button, "Press")
    sheet = wait_until(lambda: next((w for w in windows(app) if name_of(w) == "Send Feedback"), None), 20)
    if not sheet:
        faults.append(f"{look} look: pressing Beta Feedback opened no window named 'Send Feedback'")
        return
    time.sleep(0.6)
    Screen(os.path.join(shots, f"feedback-{look}.png"))
    faults.extend(a11y.naming_faults(sheet, f"{look} look, the feedback form"))
    a11y.key("Escape")
    if not wait_until(lambda: not any(name_of(w) == "Send Feedback" for w in windows(app)), 10):
        faults.append(f"{look} look: Escape did not close the feedback form")


class Feed(http.server.BaseHTTPRequestHandler):
    """The status feed, offering a version newer than any build."""

    def do_GET(self):  # noqa: N802 - the handler's own name
        body = json.dumps({"release": {"latestVersion": "999.0"}}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *arguments):
        pass


def notice_light_pixels(strip, geometry):
    """Light pixels inside the strip's update notice: its symbol, drawn light on the black capsule."""
    notice = next((i for i in a11y.strip_items(strip) if name_of(i) == "Updates & news"), None)
    if notice is None:
        return None
    rect = geometry.rect(notice)
    screen = Screen()
    return sum(1 for y in range(rect[1], rect[1] + rect[3]) for x in range(rect[0], rect[0] + rect[2])
               if 0 <= x < screen.width and 0 <= y < screen.height and screen.lightness(x, y) > 190)


def main():
    faulthandler.register(signal.SIGUSR1)
    program, portal_program, root, shots = sys.argv[1:5]
    os.makedirs(shots, exist_ok=True)
    del root  # the catalogue is the window's own list
    feed = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Feed)
    threading.Thread(target=feed.serve_forever, daemon=True).start()
    os.environ["TESSARINE_APP_STATUS_URL"] = f"http://127.0.0.1:{feed.server_address[1]}/app-status.json"
    # The feedback form is offered only with a service to send to; nothing is sent here.
    os.environ["TESSARINE_FEEDBACK_URL"] = f"http://127.0.0.1:{feed.server_address[1]}"
    portal = a11y.start_portal(portal_program)
    if not portal:
        feed.shutdown()
        print("the stand-in portal did not start")
        return 1
    try:

        def check(app, env):
            strip = a11y.strip_window(app)
            strip_id = window_id("Tessarine strip")
            notice_before = None
            if strip and strip_id:
                geometry = Geometry(strip, strip_id)
                # The feed is read once the strip has shown.
                wait_until(lambda: any(name_of(i) == "Updates & news" for i in a11y.strip_items(strip)), 30)
                time.sleep(1.0)
                notice_before = notice_light_pixels(strip, geometry)
                if not notice_before:
                    faults.append(f"the strip's update notice did not show, or showed no light symbol "
                                  f"({notice_before})")
            subprocess.run([program], env=env, timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            node = wait_until(lambda: next((w for w in windows(app) if name_of(w) == "Configure Tessarine"), None),
                              30)
            if not node:
                faults.append("no configure window")
                return
            # The window manager places and decorates it; the program then fits it to the screen.
            time.sleep(1.5)
            opened = a11y.Tree(node)
            focused = [n for n in opened.nodes if n.has(Atspi.StateType.FOCUSED)]
            if not focused:
                faults.append("the configure window opened with the keys on nothing a screen reader can find")
            elif not opened.spoken_name(focused[-1]):
                faults.append(f"the configure window opened with the keys on {describe(focused[-1], opened)}, "
                              f"which has no name")
            Screen(os.path.join(shots, "strip-and-configure-window.png"))
            if notice_before:
                after = notice_light_pixels(strip, geometry)
                if not after or after < notice_before // 2:
                    faults.append(f"once the configure window opened, the update notice's symbol went dark "
                                  f"({notice_before} light pixels before, {after} after)")
            for look in ("light", "dark"):
                a11y.set_look(portal, look)
                time.sleep(1.0)
                check_look(app, node, look, shots)

        a11y.run_program(program, ["notes", "timer", "clipboard"], check)
        faults.extend(a11y.faults)
    finally:
        feed.shutdown()
        a11y.stop_portal(portal)
    # A control beside the pages (the window's own) is found again on every page: said once.
    for fault in dict.fromkeys(faults):
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
