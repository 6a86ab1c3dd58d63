#!/usr/bin/env python3
"""The tools' include rules, read from their sources: neither tool includes the other, the
shared library includes neither, nothing includes the builder's command line, a room's
private headers (the "private" column of the rooms table in docs/ARCHITECTURE.md) are
included only inside their room, and the rooms include one another without a circle."""
import os
import re
import sys

ROOT = os.environ.get("SFX_ROOT", os.path.join(os.path.dirname(__file__), "..", ".."))
MKSFX = "tools/mksfx/"
failures = []


def sources():
    """Each tool source's path from the root, with the project headers it includes."""
    for folder, _, names in os.walk(os.path.join(ROOT, "tools")):
        for name in names:
            if name.endswith((".h", ".cpp")):
                path = os.path.relpath(os.path.join(folder, name), ROOT).replace(os.sep, "/")
                with open(os.path.join(folder, name), encoding="utf-8") as file:
                    yield path, re.findall(r'^#include "([^"]+)"', file.read(), re.M)


def room(path):
    """tools/mksfx/zip/zip_reader.h -> "zip"; the command line's own files -> "" (the top)."""
    rest = path[len(MKSFX):]
    return rest.split("/")[0] if "/" in rest else ""


def private_headers():
    """Each private header's path, from the rooms table's last column."""
    with open(os.path.join(ROOT, "docs", "ARCHITECTURE.md"), encoding="utf-8") as file:
        text = file.read()
    headers = []
    for row in re.findall(r"^\| `(\w+)/` \|.*\| ([^|]*) \|$", text, re.M):
        headers += [f"{MKSFX}{row[0]}/{name}" for name in re.findall(r"`([\w.]+\.h)`", row[1])]
    return headers


def find_circle(edges):
    """One circle of rooms as a list, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                return trail[trail.index(nxt):] + [nxt]
            if nxt not in state:
                circle = visit(nxt, trail + [nxt])
                if circle:
                    return circle
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            circle = visit(node, [node])
            if circle:
                return circle
    return None


private = private_headers()
if not private:
    sys.exit("FAIL: no private headers read from the rooms table in docs/ARCHITECTURE.md")
edges = {}
for path, includes in sources():
    for included in includes:
        if path.startswith("tools/unsfx/") and included.startswith(MKSFX):
            failures.append(f"{path} includes the builder's {included}")
        if path.startswith(MKSFX) and included.startswith("tools/unsfx/"):
            failures.append(f"{path} includes the extractor's {included}")
        if path.startswith("tools/common/") and included.startswith(("tools/mksfx/", "tools/unsfx/")):
            failures.append(f"the shared {path} includes a tool's {included}")
        if not (path.startswith(MKSFX) and included.startswith(MKSFX)):
            continue
        source_room, included_room = room(path), room(included)
        if included_room == "" and source_room != "":
            failures.append(f"{path} includes the command line's {included}")
        if included in private and source_room != included_room:
            failures.append(f"{path} includes {included}, private to {included_room}/")
        if source_room and included_room and source_room != included_room:
            edges.setdefault(source_room, set()).add(included_room)
circle = find_circle(edges)
if circle:
    failures.append("the rooms include one another in a circle: " + " -> ".join(circle))

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
