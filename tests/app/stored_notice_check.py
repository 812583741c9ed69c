#!/usr/bin/python3
"""What a user sees of a preferences file that could not be read, read over AT-SPI from the running
program as a screen reader reads it, and from the desktop's notification service.

Run inside a private X server and session bus (tests/support/run-x11 dbus-run-session -- ...), with the
tessarine program as argument. A throw-away home holds a damaged preferences file; the program starts
with its defaults and an empty strip. The check asserts that
  - the strip shows the notice whole (every word of it, the kept file's name and "started with its
    defaults" at its end), in a part of the strip that lies on the screen;
  - a desktop notification says it, with the kept file's name;
  - the configure window (opened by a second start) says it at its top, with the kept file's name.
Exits 0 when all hold, 1 with one line per fault otherwise.

  stored_notice_check.py --serve-notifications LOG   runs a notification service on the session bus
                                                     that writes each notification as a JSON line to LOG
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# The same walk over the accessibility tree the keyboard and screen-reader check uses.
from accessibility_check import children, find_app, name_of, wait_until, walk  # noqa: E402

faults = []

NOTIFICATIONS_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


def serve_notifications(log_path):
    node = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML)
    counter = [0]

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "Notify":
            values = parameters.unpack()
            counter[0] += 1
            with open(log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps({"summary": values[3], "body": values[4]}) + "\n")
            invocation.return_value(GLib.Variant("(u)", (counter[0],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("check", "test", "1", "1.2")))
        else:
            invocation.return_value(None)

    def on_bus(connection, name):
        connection.register_object("/org/freedesktop/Notifications", node.interfaces[0], on_call, None, None)

    def on_name(connection, name):
        print("ready", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE, on_bus,
                     on_name, lambda *_: sys.exit(3))
    GLib.MainLoop().run()


def window_named(app, name):
    return next((w for w in children(app) if w is not None and name_of(w) == name), None)


def on_screen(node, screen):
    """True when the node shows and lies on the screen with a size."""
    try:
        if not node.get_state_set().contains(Atspi.StateType.SHOWING):
            return False
        box = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    except GLib.Error:
        return False
    return (box.width > 0 and box.height > 0 and box.x >= 0 and box.y >= 0
            and box.x + box.width <= screen[0] and box.y + box.height <= screen[1])


def screen_size(env):
    out = subprocess.run(["xdotool", "getdisplaygeometry"], env=env, capture_output=True, text=True, timeout=10)
    width, height = out.stdout.split()
    return int(width), int(height)


def showing_text(top, words, screen):
    """A node under `top` on the screen whose name holds every one of `words`."""
    for node, _ in walk(top):
        name = name_of(node)
        if name and all(word in name for word in words) and on_screen(node, screen):
            return name
    return None


def main():
    # scripts/test names the optimised program of its package build to run the check against it too.
    program = os.environ.get("TESSARINE_PROGRAM_UNDER_TEST") or sys.argv[1]
    home = tempfile.mkdtemp(prefix="tessarine-stored-")
    runtime = tempfile.mkdtemp(prefix="tessarine-stored-run-")
    config = os.path.join(home, ".config", "vantorel.Tessarine")
    os.makedirs(config)
    with open(os.path.join(config, "preferences.json"), "w", encoding="utf-8") as file:
        file.write('{"format": "vantorel.Tessarine.preferences", "version": 1, "values": {"focusGroups": {"da')
    env = dict(os.environ)
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local/share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": runtime,
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1",
        "NO_AT_BRIDGE": "0",
    })
    notified = os.path.join(home, "notifications.jsonl")
    server = subprocess.Popen([sys.executable, __file__, "--serve-notifications", notified], stdout=subprocess.PIPE,
                              text=True)
    if server.stdout.readline().strip() != "ready":
        print("the test's notification service did not start")
        return 1
    screen = screen_size(env)
    log_path = os.path.join(home, "program.log")
    with open(log_path, "w", encoding="utf-8") as log:
        process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=log)
        try:
            check(program, env, process, config, notified, screen)
        finally:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(10)
            server.terminate()
            server.wait(10)
    if faults:
        with open(log_path, encoding="utf-8", errors="replace") as log:
            faults.append("the program's log ends:\n  " + "  ".join(log.readlines()[-20:]))
    shutil.rmtree(home, ignore_errors=True)
    shutil.rmtree(runtime, ignore_errors=True)
    for fault in faults:
        print(fault)
    print(f"{len(faults)} faults" if faults else "the kept-aside preferences are said on the strip, the desktop "
          "and the configure window")
    return 1 if faults else 0


def check(program, env, process, config, notified, screen):
    aside = wait_until(lambda: glob.glob(os.path.join(config, "preferences.json.unreadable-*")), 30)
    if not aside:
        faults.append("the damaged preferences file was not kept aside")
        return
    aside_name = os.path.basename(aside[0])
    app = wait_until(lambda: find_app(process.pid), 30)
    if not app:
        faults.append("the program never appeared on the accessibility bus")
        return
    strip = wait_until(lambda: window_named(app, "Tessarine strip"), 30)
    if not strip:
        faults.append("no strip window")
        return
    # The whole notice: what happened, the kept file and what the program did about it.
    whole = ["Your preferences file", aside_name, "started with its defaults."]
    if not wait_until(lambda: showing_text(strip, whole, screen), 20):
        shown = [name_of(n) for n, _ in walk(strip) if "preferences" in name_of(n)]
        faults.append(f"the strip does not show the whole notice on the screen (it shows {shown or 'nothing'})")

    def notifications():
        try:
            with open(notified, encoding="utf-8") as log:
                return [json.loads(line) for line in log if line.strip()]
        except FileNotFoundError:
            return []
    said = wait_until(lambda: [n for n in notifications() if aside_name in n["body"]], 20)
    if not said:
        faults.append(f"no desktop notification names {aside_name} (got {notifications()})")

    # A second start shows the running program's configure window.
    subprocess.run([program], env=env, timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = wait_until(lambda: window_named(app, "Configure Tessarine"), 30)
    if not window:
        faults.append("no configure window")
        return
    top = wait_until(lambda: showing_text(window, ["Your preferences file", aside_name], screen), 20)
    if not top:
        faults.append(f"the configure window does not show the notice with {aside_name}")
        return
    # At its top: above every other text of the window.
    try:
        notice = next(n for n, _ in walk(window) if name_of(n) == top)
        notice_y = Atspi.Component.get_extents(notice, Atspi.CoordType.SCREEN).y
        window_y = Atspi.Component.get_extents(window, Atspi.CoordType.SCREEN).y
        if notice_y - window_y > 80:
            faults.append(f"the configure window's notice is {notice_y - window_y} px below its top")
    except (StopIteration, GLib.Error) as error:
        faults.append(f"the configure window's notice could not be placed: {error}")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--serve-notifications":
        serve_notifications(sys.argv[2])
    else:
        sys.exit(main())
