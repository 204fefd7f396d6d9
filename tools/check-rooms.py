#!/usr/bin/env python3
"""Fails when a file of the program includes a header of a room above its own,
or when headers of the program include each other in a circle.

    tools/check-rooms.py [project root]

The rooms, from the top down, are the ones ARCHITECTURE.md draws; a room may
include its own headers and those of any room below it. The builder stands
apart: it may include the script format and the BMP layout, headers of
constants alone, and nothing else of the program, and no room of the program
includes it."""

import os
import re
import sys

# Top first. Rooms on one line stand side by side: neither includes the other.
ROOMS = [["cli"], ["run"], ["extract", "pack"], ["catalogue"], ["media"], ["script"], ["files"]]
LEVEL = {room: level for level, rooms in enumerate(ROOMS) for room in rooms}
# What the builder, shared by the tests, tools, fuzz targets and benchmarks, may read of the program:
# constants that state the files it makes, and no code.
BUILDER_MAY_INCLUDE = {"builder", "script/Format.h", "media/BmpLayout.h"}

# Pairs of units that still use each other, each waiting on a change of its
# own. A pair that no longer does must leave this list, so it only shrinks.
KNOWN_PAIRS = {
    # The rebuild's plan and its layout and media fill share the rebuild's records.
    ("pack/Layout", "pack/Rebuild"),
    ("pack/MediaFill", "pack/Rebuild"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        return INCLUDE.findall(source.read())


def room_of(name):
    return name.split("/", 1)[0]


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = []
    graph = {}
    for room in list(LEVEL) + ["builder"]:
        folder = os.path.join(root, room)
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            if not name.endswith((".h", ".cpp")):
                continue
            path = f"{room}/{name}"
            targets = includes(os.path.join(root, path))
            graph[path] = [t for t in targets if room_of(t) in LEVEL or room_of(t) == "builder"]
            for target in targets:
                other = room_of(target)
                if room == "builder":
                    if other != "builder" and target not in BUILDER_MAY_INCLUDE and other in LEVEL:
                        faults.append(f"{path} includes {target}: the builder reads only the script format and the BMP layout")
                elif other == "builder":
                    faults.append(f"{path} includes {target}: the program does not use the builder")
                elif other in LEVEL and other != room and LEVEL[other] <= LEVEL[room]:
                    side = "beside" if LEVEL[other] == LEVEL[room] else "above"
                    faults.append(f"{path} includes {target}: {other}/ is {side} {room}/")

    # Circles among headers: a header reached again while its own includes are followed.
    state = {}

    def visit(path, trail):
        state[path] = "open"
        for target in graph.get(path, []):
            if not target.endswith(".h") or target == path:
                continue
            if state.get(target) == "open":
                circle = trail[trail.index(target):] + [target] if target in trail else [path, target]
                faults.append("include circle: " + " -> ".join(circle))
            elif target not in state:
                visit(target, trail + [target])
        state[path] = "done"

    for path in sorted(graph):
        if path.endswith(".h") and path not in state:
            visit(path, [path])

    # A source and the header beside it make one unit: a circle through sources
    # (A.cpp includes B.h, B.cpp includes A.h) ties the two units together too.
    units = {}
    for path, targets in graph.items():
        unit = os.path.splitext(path)[0]
        units.setdefault(unit, set()).update(os.path.splitext(t)[0] for t in targets if t.endswith(".h"))
    pairs = set()
    for unit, targets in sorted(units.items()):
        for other in sorted(targets):
            if other != unit and unit in units.get(other, set()) and unit < other:
                pairs.add((unit, other))
    for unit, other in sorted(pairs - KNOWN_PAIRS):
        faults.append(f"{unit} and {other} include each other")
    for unit, other in sorted(KNOWN_PAIRS - pairs):
        faults.append(f"{unit} and {other} no longer include each other: take them off the known pairs")

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
