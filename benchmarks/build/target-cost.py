#!/usr/bin/env python3
"""Where a finished build's time went: the CPU-seconds of each target, summed from ninja's own log.

    benchmarks/build/target-cost.py BUILD_DIR [--top N]

Each step's time is its end less its start in BUILD_DIR/.ninja_log (a step that wrote several files
counts once), so a build run with many jobs at once adds up as one run job by job would: the sum is
what the build costs, not how long it took. Steps are put to the target whose rule built them
(compiles, links), or whose generated folder they wrote (moc, rcc). Run it after a build from scratch
(a build that ccache served is measured as ccache's time). Prints the targets, costliest first, with
their compile, link and code-generation seconds, then the sums by tree (src, tests, benchmarks).
"""
import argparse
import os
import re
import sys

RULE_TARGET = re.compile(r"^[A-Z_]+?__(?P<target>.+?)(?:_unscanned)?_(?:Debug|Release|RelWithDebInfo|MinSizeRel)$")
GENERATED = re.compile(r"(?:^|/)(?P<target>[^/]+?)_autogen(?:/|_|$)")
OBJECT_DIR = re.compile(r"^(?P<tree>(?:[^/]+/)*?)CMakeFiles/(?P<target>[^/]+)\.dir/")


def read_rules(build_dir):
    """Each output of build.ninja with its target and the kind of step (compile, link, generate)."""
    outputs = {}
    trees = {}
    with open(os.path.join(build_dir, "build.ninja"), encoding="utf-8") as ninja:
        for line in ninja:
            if not line.startswith("build "):
                continue
            head, _, rest = line[6:].partition(": ")
            rule = rest.split(" ", 1)[0].strip()
            files = [f.replace("$ ", " ") for f in re.split(r"(?<!\$) ", head.split(" | ")[0]) if f]
            match = RULE_TARGET.match(rule)
            if match:
                target = match.group("target")
                kind = "link" if "LINKER" in rule else "compile"
            elif rule == "CUSTOM_COMMAND":
                found = next((GENERATED.search(f) for f in files if GENERATED.search(f)), None)
                if not found:
                    continue
                target, kind = found.group("target"), "generate"
            else:
                continue
            for output in files:
                outputs[output] = (target, kind)
                placed = OBJECT_DIR.match(output)
                if placed:
                    trees.setdefault(target, placed.group("tree").split("/", 1)[0] or ".")
    return outputs, trees


def read_steps(build_dir):
    """The newest run of each step: (start ms, end ms, outputs)."""
    newest = {}
    with open(os.path.join(build_dir, ".ninja_log"), encoding="utf-8") as log:
        for line in log:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 5:
                continue
            start, end, _, output, command = fields
            # A file built again is logged again, further down.
            newest[output] = (start, end, command)
    # One step that wrote several files is logged once per file with the same times and command.
    steps = {}
    for output, key in newest.items():
        steps.setdefault(key, []).append(output)
    return [(int(k[0]), int(k[1]), outputs) for k, outputs in steps.items()]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--top", type=int, default=0, help="print only the N costliest targets")
    args = parser.parse_args()
    outputs, trees = read_rules(args.build_dir)
    root = os.path.realpath(args.build_dir) + "/"
    cost = {}
    unplaced = 0.0
    for start, end, files in read_steps(args.build_dir):
        seconds = (end - start) / 1000.0
        place = None
        for output in files:
            relative = output[len(root):] if output.startswith(root) else output
            place = outputs.get(relative)
            if place:
                break
        if not place:
            unplaced += seconds
            continue
        target, kind = place
        row = cost.setdefault(target, {"compile": 0.0, "link": 0.0, "generate": 0.0, "steps": 0})
        row[kind] += seconds
        row["steps"] += 1
    total = sum(r["compile"] + r["link"] + r["generate"] for r in cost.values()) + unplaced
    rows = sorted(cost.items(), key=lambda item: -(item[1]["compile"] + item[1]["link"] + item[1]["generate"]))
    print(f"{'target':44} {'tree':10} {'steps':>5} {'compile s':>9} {'link s':>7} {'moc/rcc s':>9} {'total s':>8} {'share':>6}")
    for target, row in rows[: args.top or None]:
        whole = row["compile"] + row["link"] + row["generate"]
        print(f"{target:44} {trees.get(target, '?'):10} {row['steps']:5d} {row['compile']:9.0f} {row['link']:7.0f} "
              f"{row['generate']:9.0f} {whole:8.0f} {100 * whole / total:5.1f}%")
    by_tree = {}
    for target, row in cost.items():
        tree = by_tree.setdefault(trees.get(target, "?"), [0.0, 0.0, 0.0, 0])
        tree[0] += row["compile"]
        tree[1] += row["link"]
        tree[2] += row["generate"]
        tree[3] += 1
    print()
    print(f"{'tree':10} {'targets':>7} {'compile s':>9} {'link s':>7} {'moc/rcc s':>9} {'total s':>8} {'share':>6}")
    for tree, (compiled, linked, generated, count) in sorted(by_tree.items(), key=lambda t: -sum(t[1][:3])):
        whole = compiled + linked + generated
        print(f"{tree:10} {count:7d} {compiled:9.0f} {linked:7.0f} {generated:9.0f} {whole:8.0f} {100 * whole / total:5.1f}%")
    print(f"{'other':10} {'':7} {'':9} {'':7} {'':9} {unplaced:8.0f} {100 * unplaced / total:5.1f}%")
    print(f"all steps: {total:.0f} s ({total / 60:.1f} CPU-minutes of step time)")


if __name__ == "__main__":
    sys.exit(main())
