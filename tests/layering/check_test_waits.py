#!/usr/bin/env python3
"""Walks the test tree for waits a loaded machine breaks and items taken from lists that may be empty.

A test waits for an event that will come (a program's start, an answer, a window) with the kit's bound,
tessarine::testing::kEventBound, through tessarine::testing::waitUntil: a bound of a few seconds fails
on two busy cores, and a late answer must fail one assertion, not abort the whole test program. Reported:

- QTest::qWaitFor, whose default bound is five seconds: use waitUntil.
- QTest::qWaitForWindowExposed or qWaitForWindowActive without a bound (five seconds): pass kEventBoundMs.
- A wait asserted to succeed (ASSERT_TRUE / EXPECT_TRUE around it, or `if (!...)`) with a literal bound
  under 30 s: waitUntil, a signal spy's wait, a process's waitForStarted / waitForFinished /
  waitForReadyRead / waitForBytesWritten. A wait asserted to fail (EXPECT_FALSE) is a quiet time that
  shows something does not happen, and may be short.
- An item taken from a QSignalSpy (first(), last(), at(n), [n], takeFirst(), ...) with no ASSERT on that
  spy (its size, or a wait on it) before it in the test: a signal that came late would abort the program.
- An xdotool search started by the test itself: xdotool ends at the first window that is gone by the
  time it asks about it, though the one it looks for is there (a window of the test before, closing).
  X11Session::xdotool and xdotoolOutput make such a search again.
- A strip item (a ...MenuBarView) made in an X11 test whose window is not made a dock window as the
  strip's is (platform::makeDockWindow): the window manager then gives that window the keyboard when
  it gets round to it, on a loaded machine after the test has opened a popover, and Qt closes every
  popup of a program its windows no longer have the keyboard of.

Usage: check_test_waits.py TESTS_DIR            exits 1 and names each fault
       check_test_waits.py --expect FILE DIR    exits 0 only when the faults found are exactly FILE's lines
"""
import os
import re
import sys

SHORTEST_BOUND_MS = 30000

WAIT_CALL = re.compile(
    r"(?P<name>(?:\bQTest::)?qWaitFor\b|\bqWaitForWindow(?:Exposed|Active)\b|\bwaitUntil\b|"
    r"(?:\.|->)(?:wait|waitForStarted|waitForFinished|waitForReadyRead|waitForBytesWritten)\b)\s*\(")
XDOTOOL_START = re.compile(r"(?:\.|->)start\s*\((?=\s*(?:QStringLiteral\()?\"xdotool\")")
STRIP_ITEM = re.compile(r"\b(?:new\s+|make_unique<\s*)?(?:\w+::)*\w+MenuBarView\b(?:\s*>\s*\(|\s+\w+\s*[({]|\s*\()")
SPY = re.compile(r"\bQSignalSpy\s+(\w+)\s*[({]")
TAKE = re.compile(r"\b(\w+)\s*(?:\.(?:first|last|constFirst|constLast|front|back|takeFirst|takeLast)\(\s*\)"
                  r"|\.at\(\s*\d+\s*\)|\[\s*\d+\s*\])")
# Where a test or a helper begins: the search for an ASSERT before an item is taken stops there.
FUNCTION_START = re.compile(r"^(?:TEST(?:_F|_P)?\(|\S[^;]*\)\s*(?:const\s*)?(?:override\s*)?\{?\s*$)", re.M)


def arguments(text, open_paren):
    """The top-level arguments of the call whose '(' is at open_paren, and the index of its ')'."""
    depth, current, found, i = 0, [], [], open_paren
    while i < len(text):
        c = text[i]
        if c in "\"'":
            end = i + 1
            while end < len(text) and text[end] != c:
                end += 2 if text[end] == "\\" else 1
            current.append(text[i:end + 1])
            i = end + 1
            continue
        if c in "([{":
            depth += 1
            if depth > 1:
                current.append(c)
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                found.append("".join(current).strip())
                return found, i
            current.append(c)
        elif c == "," and depth == 1:
            found.append("".join(current).strip())
            current = []
        elif depth >= 1:
            current.append(c)
        i += 1
    return found, i


def without_comments(text):
    """The text with comments blanked (line breaks kept, so line numbers stay)."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', lambda m: m.group(0) if m.group(0).startswith('"')
                  else blank(m), text, flags=re.S)


def statement_before(text, at):
    start = max(text.rfind(";", 0, at), text.rfind("{", 0, at), text.rfind("}", 0, at))
    return re.sub(r"\s+", " ", text[start + 1:at]).strip()


def asserted_true(prefix, after):
    """Whether the wait whose statement begins with `prefix`, and which `after` follows, must succeed."""
    prefix = re.sub(r"(?:[\w:]+::)?$", "", prefix).rstrip()
    if re.search(r"if \(!$", prefix):
        return after.lstrip().startswith(")")  # the whole condition, not a step of a polling loop
    return bool(re.search(r"(?:ASSERT|EXPECT)_TRUE\($", prefix))


def literal_ms(argument):
    argument = argument.replace("'", "")
    return int(argument) if re.fullmatch(r"\d+", argument) else None


def faults_in(path, shown):
    text = without_comments(open(path, encoding="utf-8", errors="replace").read())
    line_of = lambda at: text.count("\n", 0, at) + 1
    found = []
    for match in WAIT_CALL.finditer(text):
        name = match.group("name").lstrip(".->")
        # What the call is made on, for a member call: the statement's text before it.
        receiver = re.search(r"[\w.\[\]]*(?:->[\w.\[\]]*)*$", text[:match.start()]).group(0) \
            if match.group("name")[0] in ".-" else ""
        args, close = arguments(text, match.end() - 1)
        if name == "waitUntil" and args and ("std::function" in args[0] or args[0].startswith("const ")):
            continue  # a declaration
        where = f"{shown}:{line_of(match.start())}"
        if name.endswith("qWaitFor"):
            found.append(f"{where}: QTest::qWaitFor waits five seconds at most; use tessarine::testing::waitUntil")
            continue
        if name.startswith("qWaitForWindow") and len(args) < 2:
            found.append(f"{where}: {name} waits five seconds at most; pass tessarine::testing::kEventBoundMs")
            continue
        bound_index = 1 if name in ("waitUntil", "qWaitForWindowExposed", "qWaitForWindowActive") else 0
        if len(args) <= bound_index:
            continue
        bound = literal_ms(args[bound_index])
        if bound is not None and bound < SHORTEST_BOUND_MS and asserted_true(
                statement_before(text, match.start() - len(receiver)), text[close + 1:close + 40]):
            found.append(f"{where}: waits {bound} ms for what must come; use the kit's bound (kEventBound)")
    spies = set(SPY.findall(text))
    for match in TAKE.finditer(text):
        spy = match.group(1)
        if spy not in spies:
            continue
        starts = [m.start() for m in FUNCTION_START.finditer(text, 0, match.start())]
        body = text[starts[-1] if starts else 0:match.start()]
        guard = re.compile(r"(?:ASSERT_\w+\(|if \(!)[^;]*\b" + spy + r"\b[^;]*\b(?:size|count|isEmpty|length|wait)\b"
                           r"|ASSERT_\w+\([^;]*\b(?:size|count|isEmpty|length)\b[^;]*\b" + spy + r"\b", re.S)
        if not guard.search(body):
            found.append(f"{shown}:{line_of(match.start())}: takes an item of {spy} with no ASSERT on its size before")
    for match in XDOTOOL_START.finditer(text):
        args, _ = arguments(text, match.end() - 1)
        if len(args) > 1 and '"search"' in args[1]:
            found.append(f"{shown}:{line_of(match.start())}: starts an xdotool search itself, which a window "
                         "going away ends; use X11Session::xdotool or xdotoolOutput")
    if "X11" in os.path.basename(path) and "makeDockWindow(" not in text:
        for match in STRIP_ITEM.finditer(text):
            if re.match(r"(?:new\s|make_unique)", match.group(0)) or re.match(r"(?:\w+::)*\w+MenuBarView\s+\w+\s*[({]",
                                                                          match.group(0)):
                found.append(f"{shown}:{line_of(match.start())}: shows a strip item in a window that takes the "
                             "keyboard; make it a dock window as the strip's (platform::makeDockWindow)")
                break
    return found


def main(argv):
    expect = None
    if len(argv) >= 3 and argv[1] == "--expect":
        expect, argv = argv[2], [argv[0]] + argv[3:]
    if len(argv) != 2:
        print(__doc__)
        return 2
    root = argv[1]
    faults = []
    for folder, _, files in sorted(os.walk(root)):
        if "layering/fixture" in os.path.relpath(folder, root):
            continue  # the check's own known faults
        for name in sorted(files):
            if name.endswith((".cpp", ".h")) and name != "NoQtTestChecks.h":
                path = os.path.join(folder, name)
                faults += faults_in(path, os.path.relpath(path, root))
    if expect is not None:
        wanted = [line for line in open(expect, encoding="utf-8").read().splitlines() if line]
        if faults == wanted:
            print(f"all {len(wanted)} known faults found, nothing else")
            return 0
        print("expected:\n  " + "\n  ".join(wanted) + "\nfound:\n  " + "\n  ".join(faults))
        return 1
    for fault in faults:
        print(fault)
    print(f"{len(faults)} waits, list items or strip item windows a loaded machine breaks" if faults else
          "every wait for what must come has the kit's bound, every spy's item is taken after an ASSERT, "
          "every strip item of an X11 test is in a dock window")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
