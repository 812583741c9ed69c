#!/usr/bin/env bash
# What the palette's first opening costs the main thread: the program started in a fresh home on a
# private Xvfb with openbox, left 8 s to finish its start, then asked for the palette once over its
# single-instance socket (as Control-Space or --toggle-palette asks). A probe pings the same socket
# every 20 ms from 1 s before the request to 5 s after it: the longest wait for an answer, the same less
# the main thread's waits for a CPU ("own"), the time until the palette's window is mapped, the main
# thread's time on a CPU in the 1.5 s from the request (the probe's pings included, alike for both
# programs), and the main thread's time spent registering widget modules (the program's own log lines).
#
#   benchmarks/app/palette-first-opening.sh [program] [earlier program] [starts]
#
# program          default: build/release/bin/tessarine
# earlier program  another build to compare with in the same run; "-" for none
# starts           starts per program (default 5), taking turns; every start's figures are printed
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="${1:-$root/build/release/bin/tessarine}"
earlier="${2:--}"
starts="${3:-5}"
[[ -x "$program" ]] || { echo "palette-first-opening: no program at $program" >&2; exit 1; }
[[ "$earlier" == "-" || -x "$earlier" ]] || { echo "palette-first-opening: no program at $earlier" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/probe.py" <<'EOF'
import os, socket, subprocess, sys, threading, time

program, home, label = sys.argv[1], sys.argv[2], sys.argv[3]
env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_CACHE_HOME=home + "/.cache",
           XDG_DATA_HOME=home + "/.local/share", XDG_RUNTIME_DIR=home + "/runtime",
           QT_LOGGING_RULES="tessarine.modules.info=true")
os.makedirs(home + "/runtime", mode=0o700)
path = home + "/runtime/vantorel.Tessarine/tessarine.socket"
log = open(home + "/log.txt", "w")
child = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)

def ask(message, timeout=10.0):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(timeout)
    try:
        s.connect(path)
        s.sendall(message + b"\n")
        answer = b""
        while b"\n" not in answer:
            chunk = s.recv(64)
            if not chunk:
                return False
            answer += chunk
        return True
    except OSError:
        return False
    finally:
        s.close()

def main_thread_schedstat():
    with open(f"/proc/{child.pid}/task/{child.pid}/schedstat") as f:
        return [int(field) for field in f.read().split()[:2]]

def main_thread_wait_ns():
    return main_thread_schedstat()[1]

deadline = time.monotonic() + 60
while not ask(b"ping", 1.0):
    if time.monotonic() > deadline:
        print(f"{label}: the program never answered"); child.kill(); sys.exit(1)
    time.sleep(0.1)
time.sleep(8)

figures = []
stop = threading.Event()
def probe():
    while not stop.is_set():
        waited = main_thread_wait_ns()
        begun = time.monotonic()
        ask(b"ping")
        took = time.monotonic() - begun
        own = max(0.0, took - (main_thread_wait_ns() - waited) / 1e9)
        figures.append((begun, took, own))
        time.sleep(0.02)
thread = threading.Thread(target=probe)
thread.start()
time.sleep(1)
asked = time.monotonic()
logged = os.path.getsize(home + "/log.txt")
# The main thread's time on a CPU over the 1.5 s from the request: a busy machine stretches the stall
# but not this.
ran = [main_thread_schedstat()[0]]
timer = threading.Timer(1.5, lambda: ran.append(main_thread_schedstat()[0]))
timer.start()
ask(b"toggle-palette")
mapped = None
while time.monotonic() - asked < 10:
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Commands$"], capture_output=True)
    if found.returncode == 0 and found.stdout.strip():
        mapped = time.monotonic() - asked
        break
    time.sleep(0.01)
time.sleep(max(0.0, 5 - (time.monotonic() - asked)))
stop.set()
thread.join()
timer.join()
busy = (ran[1] - ran[0]) / 1e6 if len(ran) == 2 else 0
child.terminate()
child.wait(30)
after = [f for f in figures if f[0] + f[1] >= asked]
longest = max((f[1] for f in after), default=0) * 1000
own = max((f[2] for f in after), default=0) * 1000
registering = 0
with open(home + "/log.txt") as f:
    f.seek(logged)
    for line in f:
        if "Loaded the" in line and "widgets in" in line:
            registering += int(line.rsplit(" in ", 1)[1].split()[0])
print(f"{label:10s} stall {longest:7.0f} ms   own {own:7.0f} ms   palette mapped after "
      f"{(mapped or 0) * 1000:6.0f} ms{'' if mapped else ' (never)'}   main thread on a CPU {busy:5.0f} ms   "
      f"modules registered on the main thread {registering:5d} ms")
EOF

echo "The palette's first opening, a fresh start each; probe every 20 ms on the single-instance socket."
for ((i = 1; i <= starts; i++)); do
  for entry in "now:$program" "earlier:$earlier"; do
    label="${entry%%:*}"
    binary="${entry#*:}"
    [[ "$binary" == "-" ]] && continue
    home="$work/$label-$i"
    "$root/tests/support/run-x11" bash -c 'openbox >/dev/null 2>&1 & wm=$!; sleep 1; python3 "$@"; kill $wm 2>/dev/null; wait $wm 2>/dev/null || true' \
      probe "$work/probe.py" "$binary" "$home" "$label" || true
  done
done
echo "load average when done: $(cut -d' ' -f1-3 /proc/loadavg)"
