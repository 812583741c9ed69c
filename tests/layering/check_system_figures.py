#!/usr/bin/env python3
"""Finds every place that reads a figure of the machine (CPU, memory, network, battery, temperature,
load) and checks each has one sampler that every view shares.

The CPU share is the ticks between two readings: two samplers reading /proc/stat over different
periods, or one read twice within its period, show 0 % and 100 % in turn on a busy machine. So each
figure file is read only inside a source class behind an interface; that interface's readings are
asked for from one class only (the sampler), and the program makes that sampler, and reaches the
source's shared instance, in one place each. The places are found from the kernel's file names, not
from a list, so a new reader is seen the day it is written.

  check_system_figures.py SRC_DIR                   checks the tree, exits 1 naming each fault
  check_system_figures.py --expect FILE SRC_DIR     the faults found below SRC_DIR are FILE's lines
"""

import pathlib
import re
import sys

import source_scan

# The kernel's files of machine-wide figures. A process's own files (/proc/<pid>/stat) are facts about
# that process, not figures of the machine.
FIGURE_FILES = re.compile(
    r'"(?:/proc)?/(?:stat|meminfo|vmstat|loadavg|diskstats|uptime|net/dev)"'
    r'|"[^"]*(?:/pressure/|class/hwmon|class/thermal|class/power_supply|class/net/|/statistics/[rt]x_bytes)'
    r'|"org\.freedesktop\.UPower')
PROCESS_OWN = re.compile(r"\bpid\b")
# A function defined at the file's top level (or in a namespace, which is not indented): "Class::name("
# names the class whose code follows, a plain "name(" a free function.
DEFINITION = re.compile(r"^(?!return\b|else\b|if\b|for\b|while\b)[A-Za-z_][\w:<>,*&\s]*?\b~?\w+\(")
METHOD = re.compile(r"(\w+)::~?\w+\s*\(")
INTERFACE = re.compile(r"\bclass\s+(\w+)\s+(?:final\s+)?:\s*public\s+(?:[\w:]+::)?(\w+)")
PURE_VIRTUAL = re.compile(r"\bvirtual\b[^;(]*?\b(\w+)\s*\([^;]*\)\s*(?:const\s*)?=\s*0\s*;")


def scan(src):
    src = pathlib.Path(src).resolve()
    lines = list(source_scan.source_lines(src))
    by_file = {}
    for relative, number, raw in lines:
        by_file.setdefault(relative, []).append((number, raw))
    faults = []
    samplers = {}

    # The classes that read a figure file, from the definition each reading line stands in.
    readers = {}
    for relative, content in by_file.items():
        owner = None
        for number, raw in content:
            code = source_scan.code_of(raw)
            definition = DEFINITION.match(code)
            if definition and not code.rstrip().endswith(";"):
                method = METHOD.search(code)
                owner = method.group(1) if method else None
            if not FIGURE_FILES.search(code) or PROCESS_OWN.search(code):
                continue
            if owner is None:
                faults.append(f"{relative}:{number}: a figure read outside a source class: {raw.strip()}")
            else:
                readers.setdefault(owner, set()).add(relative)

    for reader, files in sorted(readers.items()):
        interface = None
        for relative, content in by_file.items():
            for number, raw in content:
                found = INTERFACE.search(source_scan.code_of(raw))
                if found and found.group(1) == reader:
                    interface = (found.group(2), relative)
        if interface is None:
            faults.append(f"{sorted(files)[0]}: {reader} reads figures but is no source behind an interface")
            continue
        name, header = interface
        readings = set()
        for relative, content in by_file.items():
            text = "\n".join(source_scan.code_of(raw) for _, raw in content)
            body = re.search(r"\bclass\s+" + name + r"\b[^;{]*\{(.*?)\n\};", text, re.S)
            if body:
                readings |= set(PURE_VIRTUAL.findall(body.group(1)))
        if not readings:
            faults.append(f"{header}: {name}, the interface of {reader}, declares no readings")
            continue
        # Who asks the source for a reading: one sampler, and the source's own files.
        call = re.compile(r"(?:\.|->)(?:" + "|".join(sorted(readings)) + r")\s*\(")
        askers = {}
        for relative, content in by_file.items():
            if relative in files or relative == header:
                continue
            owner = None
            for number, raw in content:
                code = source_scan.code_of(raw)
                definition = DEFINITION.match(code)
                if definition and not code.rstrip().endswith(";"):
                    method = METHOD.search(code)
                owner = method.group(1) if method else None
                if call.search(code):
                    askers.setdefault(owner or relative, []).append(f"{relative}:{number}")
        samplers[reader] = sorted(askers)
        if len(askers) > 1:
            places = "; ".join(f"{who} at {', '.join(at)}" for who, at in sorted(askers.items()))
            faults.append(f"{header}: the readings of {name} are asked for by more than one sampler: {places}")
        for sampler in askers:
            made = [f"{relative}:{number}" for relative, content in by_file.items() for number, raw in content
                    if re.search(r"(?:make_unique<|new\s+)" + sampler + r"\b|^\s*(?:static\s+)?" + sampler
                                 + r"\s+\w+\s*[({]", source_scan.code_of(raw))
                    and "tests/" not in relative]
            if len(made) > 1:
                faults.append(f"the sampler {sampler} is made in more than one place: {', '.join(made)}")
        shared = [f"{relative}:{number}" for relative, content in by_file.items() for number, raw in content
                  if re.search(r"\b" + reader + r"::shared\(\)", source_scan.code_of(raw)) and relative not in files]
        if len(shared) > 1:
            faults.append(f"{reader}::shared() is reached from more than one place: {', '.join(shared)}")
    return faults, readers, samplers


def main(argv):
    expected = source_scan.expect(argv[1:], lambda src: scan(src)[0], "faults")
    if expected is not None:
        return expected
    faults, readers, samplers = scan(argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s): read each figure of the machine in one source class, and ask for its "
              "readings from one sampler that every view shares")
        return 1
    if not readers:
        print("No reader of the machine's figures was found: the patterns no longer match the tree")
        return 1
    for reader, files in sorted(readers.items()):
        print(f"{reader} ({', '.join(sorted(files))}) reads the machine's figures for one sampler: "
              f"{', '.join(samplers.get(reader, [])) or 'none'}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
