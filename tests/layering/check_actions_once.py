#!/usr/bin/env python3
"""Finds the managers' actions that no test fires twice.

An action that sends, posts, commits, pushes, launches or completes something takes time: a reply
from a server, a git run, an application's first window. A second request made meanwhile (Return
pressed twice, a double click) must be turned away by the manager itself, not only by a button the
view disables, or the message is posted twice. This walks the public operations of every manager
(src/**/*Manager.h) and names each action, then asks the tests for a test that fires it twice against
a slow double and counts one effect; such a test names what it fires with
SCOPED_TRACE("fired twice: <Manager>::<operation>").

An operation is an action when its name starts with one of ACTION_VERBS, or when it reports its end
through a `done` callback (it runs on after it returns: a completion, a move, a checkout) and is not
one of the kinds in NOT_ACTIONS.

  check_actions_once.py SRC_DIR TESTS_DIR   checks the trees, exits 1 naming each action without a test
  check_actions_once.py --expect FILE SRC_DIR TESTS_DIR
                                            exits 0 only when the actions without a test are exactly
                                            the lines of FILE (the check's own test over a fixture tree)
"""

import os
import re
import sys

# Always actions. A delete, a move or a completion is one when it runs on after it returns (it takes
# `done`); one that is over when it returns (an entry taken off a list) leaves nothing for a second
# request to repeat.
ACTION_VERBS = ("send", "post", "commit", "push", "pull", "launch", "submit", "upload")

# Operations that take a `done` callback and yet are no action, by the start of their name, each with
# its reason.
NOT_ACTIONS = [
    ("refresh", "a read: a second one joins the one under way"),
    ("fetch", "a read (git's fetch only updates what the remote is known to hold)"),
    ("load", "a read"),
    ("request", "asks for access: answered once, then at once"),
    ("stage", "git add of a path already staged changes nothing"),
    ("unstage", "git reset of a path not staged changes nothing"),
    ("startBrowserSignIn", "a new sign-in takes over from the one waiting (its listener is closed)"),
    ("make", "builds a client from the stored settings; sends nothing"),
    ("runGitAsync", "one git run: the manager's own operations above it hold their place before they run git"),
]

DONE_PARAMETER = re.compile(r"\bdone\b")
DECLARATION = re.compile(r"^\s*(?:virtual\s+|static\s+|inline\s+|explicit\s+)*"
                         r"(?:[\w:<>,\s*&]+?[\s*&])?(\w+)\s*\((.*)\)\s*(const)?[^()]*$", re.S)
CLASS = re.compile(r"^\s*class\s+(\w+Manager)\b[^;]*$")


def declarations(text):
    """Yields (class, name, parameters, is_const) for the public member functions of each manager."""
    current = None
    public = False
    depth = 0
    pending = ""
    for line in text.splitlines():
        stripped = line.split("//")[0].strip()
        if current is None:
            match = CLASS.match(line)
            if match:
                current, public, pending = match.group(1), False, ""
                depth = line.count("{") - line.count("}")
            continue
        before = depth
        depth += line.count("{") - line.count("}")
        if before >= 1 and depth <= 0:
            current = None
            continue
        # Inside a nested body (a struct, an inline function written over lines).
        if before > 1 or (before == 0 and depth <= 1 and "{" not in stripped):
            continue
        if stripped in ("public:", "public slots:"):
            public = True
            continue
        if re.match(r"^(private|protected|signals|Q_SIGNALS)\b.*:$", stripped):
            public = False
            continue
        if not public or not stripped or stripped.startswith(("Q_", "using ", "friend ", "struct ", "enum ",
                                                              "class ", "template")):
            continue
        pending += " " + stripped
        if ";" not in stripped and "{" not in stripped:
            continue
        # Defaults written as braces ("done = {}") are no body.
        statement = re.sub(r"=\s*\w*\s*\{[^{}]*\}", "", pending)
        statement, pending = statement.split("{")[0].split(";")[0], ""
        match = DECLARATION.match(statement)
        if not match or match.group(1) in ("operator", current) or "~" in statement:
            continue
        yield current, match.group(1), match.group(2), bool(match.group(3))


def starts_with_verb(name, verbs):
    return any(name == verb or (name.startswith(verb) and name[len(verb)].isupper()) for verb in verbs)


def actions(src):
    found = {}
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith("Manager.h"):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8", errors="replace") as header:
                text = header.read()
            for cls, method, parameters, const in declarations(text):
                if const:
                    continue
                takes_done = bool(DONE_PARAMETER.search(parameters))
                excluded = starts_with_verb(method, [prefix for prefix, _ in NOT_ACTIONS])
                if starts_with_verb(method, ACTION_VERBS) or (takes_done and not excluded):
                    found.setdefault(f"{cls}::{method}", os.path.relpath(path, os.path.dirname(src)))
    return found


def fired_twice(tests):
    marker = re.compile(r'"fired twice: (\w+::\w+)"')
    names = set()
    for root, _, files in os.walk(tests):
        for name in files:
            if name.endswith((".cpp", ".h")):
                with open(os.path.join(root, name), encoding="utf-8", errors="replace") as source:
                    names.update(marker.findall(source.read()))
    return names


def missing(src, tests):
    tested = fired_twice(tests)
    return [f"{where}: {action}" for action, where in sorted(actions(src).items()) if action not in tested]


def expected_run(arguments, missing_in, what):
    """The self-test form, `--expect FILE SRC_DIR TESTS_DIR`: its exit status when `arguments` ask for it
    (0 only when `missing_in(SRC_DIR, TESTS_DIR)` gives exactly FILE's lines), else None."""
    if not arguments or arguments[0] != "--expect":
        return None
    with open(arguments[1], encoding="utf-8") as expected_file:
        expected = [line for line in expected_file.read().splitlines() if line]
    found = missing_in(arguments[2], arguments[3])
    if found == expected:
        return 0
    print(f"expected these {what}:\n  " + "\n  ".join(expected))
    print("found:\n  " + "\n  ".join(found))
    return 1


def main(arguments):
    expected = expected_run(arguments, missing, "actions without a test")
    if expected is not None:
        return expected
    if len(arguments) != 2:
        print(__doc__)
        return 2
    found = actions(arguments[0])
    if len(found) < 10:
        print(f"only {len(found)} actions found: the walk does not read the managers it should")
        return 1
    unfired = missing(*arguments)
    if unfired:
        print("These actions of the managers have no test that fires them twice against a slow double and "
              'counts one effect (named with SCOPED_TRACE("fired twice: <Manager>::<operation>")):')
        print("  " + "\n  ".join(unfired))
        return 1
    print(f"{len(found)} actions, each fired twice by a test:\n  " + "\n  ".join(sorted(found)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
