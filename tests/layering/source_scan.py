"""What the source checks share: src/ read line by line as code, the places a check allows (each with
its reason), and the --expect mode that runs a check over a fixture tree of known faults."""

import pathlib


def code_of(line, blank_strings=False):
    """The line without its // comment (a // inside a string literal stays). With blank_strings, what
    the literals hold is blanked out too, for patterns that must not match text."""
    code = []
    in_string = False
    i = 0
    while i < len(line):
        c = line[i]
        if in_string:
            if c == "\\":
                code.append("  " if blank_strings else line[i:i + 2])
                i += 2
                continue
            if c == '"':
                in_string = False
                code.append(c)
            else:
                code.append(" " if blank_strings else c)
        elif c == '"':
            in_string = True
            code.append(c)
        elif line.startswith("//", i):
            break
        else:
            code.append(c)
        i += 1
    return "".join(code)


def source_lines(src):
    """(path as "src/...", line number, line) of every C++ file below src, in a stable order."""
    src = pathlib.Path(src)
    for file in sorted(list(src.rglob("*.cpp")) + list(src.rglob("*.h"))):
        relative = "src/" + file.relative_to(src).as_posix()
        for number, raw in enumerate(file.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            yield relative, number, raw


class Allowed:
    """Places a check lets through: (path, line's text or None for the whole file, reason). Remembers
    which entries were used, so an entry whose place is gone can be named."""

    def __init__(self, entries):
        self.entries = entries
        self.used = set()

    def __len__(self):
        return len(self.entries)

    def __call__(self, relative, raw):
        for index, (path, line, _) in enumerate(self.entries):
            if relative == path and (line is None or raw.strip() == line):
                self.used.add(index)
                return True
        return False

    def stale(self):
        """The line entries no scan matched."""
        return [f"{path}: {line}" for index, (path, line, _) in enumerate(self.entries)
                if index not in self.used and line is not None]


def find(src, patterns, allowed, blank_strings=False):
    """Each line below src that one of the (what, pattern) pairs matches and `allowed` does not let
    through, as "path:number: what: line"; #include lines are never places."""
    found = []
    for relative, number, raw in source_lines(src):
        text = code_of(raw, blank_strings)
        if text.lstrip().startswith("#include"):
            continue
        for what, pattern in patterns:
            if pattern.search(text) and not allowed(relative, raw):
                found.append(f"{relative}:{number}: {what}: {raw.strip()}")
                break
    return found


def expect(arguments, find_in, what):
    """The --expect FILE SRC mode: 0 when the places found below SRC are exactly FILE's lines, else 1
    with both lists. None when the arguments ask for something else."""
    if len(arguments) != 3 or arguments[0] != "--expect":
        return None
    expected = [l for l in pathlib.Path(arguments[1]).read_text().splitlines() if l.strip()]
    found = find_in(arguments[2])
    if found != expected:
        print("Expected:\n  " + "\n  ".join(expected) + "\nFound:\n  " + "\n  ".join(found))
        return 1
    print(f"The check found the fixture's {len(found)} {what} and nothing else")
    return 0


def expect_or_usage(arguments, find_in, what, usage):
    """What a check's main returns before it scans src/: expect()'s status in the --expect mode, 2 after
    printing `usage` for arguments other than one folder, else None."""
    expected = expect(arguments, find_in, what)
    if expected is not None:
        return expected
    if len(arguments) != 1:
        print(usage)
        return 2
    return None


def report(check, found, advice, passed, stale=()):
    """Prints what a check over src/ found and returns its exit status: the allowed places no longer found
    (`stale`, named so their lines leave `check`'s table), then the places found under `advice`, else
    `passed`. A stale place fails the check too: its line would let a new place of the same text through."""
    if stale:
        print(f"Allowed places no longer found (remove them from tests/layering/{check}):")
        for place in stale:
            print("  " + place)
    if found:
        print(advice)
        for place in found:
            print("  " + place)
        return 1
    if stale:
        return 1
    print(passed)
    return 0
