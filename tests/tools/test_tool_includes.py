#!/usr/bin/env python3
"""Every #include "..." in the tree, held to the two tables of docs/ARCHITECTURE.md: a folder
of the layers table includes only what its row allows, and in the builder a room includes only
its own files and the public headers of the rooms below it, never the command line on top. The
tables are read from the markdown, so that the rules cannot drift from what the document says.
The layers and the rooms also include one another without a circle. A header the build
generates belongs to no folder and is not judged."""
import os
import re
import sys

# The source tree keeps no compiled copy of the tables' reader.
sys.dont_write_bytecode = True
from architecture_tables import DOC, LAYERS, MKSFX, ROOMS, DocError, read_layers, read_rooms

ROOT = os.path.normpath(os.environ.get("SFX_ROOT",
                                      os.path.join(os.path.dirname(__file__), "..", "..")))
SOURCE_ENDINGS = (".h", ".c", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
failures = []


def tree_files():
    """Every file's path from the root, leaving out the builds and hidden folders."""
    for folder, subfolders, names in os.walk(ROOT):
        subfolders[:] = [name for name in subfolders if not name.startswith(".")
                         and not (folder == ROOT and name == "build")]
        for name in names:
            yield os.path.relpath(os.path.join(folder, name), ROOT).replace(os.sep, "/")


def includes(path, files):
    """(line number, included path from the root) for each project include of `path` that
    names a file of the tree, looked up beside the includer first, as the compiler does."""
    with open(os.path.join(ROOT, path), encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            beside = os.path.normpath(os.path.join(os.path.dirname(path), match.group(1)))
            for candidate in (beside, os.path.normpath(match.group(1))):
                if candidate in files:
                    yield number, candidate
                    break


def owner(path, layers):
    """The layer whose folder holds `path` most closely, or None outside the table."""
    holding = [layer for layer in layers if path.startswith(layer.folder)]
    return max(holding, key=lambda layer: len(layer.folder), default=None)


def room_of(path, rooms):
    return next((room for room in rooms if room.holds(path)), None)


def layer_failure(where, included, layer):
    if layer and not layer.allows(included):
        return (f"{where} includes {included}: {layer.folder} may include {layer.may_text}; "
                f'never {layer.never_text} ({DOC}, "{LAYERS}")')
    return None


def room_failure(where, included, source, target):
    """What is wrong with an include of the builder's `target` room from `source` (None
    outside the builder), or None."""
    if target is None or target is source:
        return None
    if target.top:
        rule = "nothing includes the command line on top"
    elif source and target.rank < source.rank:
        rule = f"{source.name} stands below {target.name}, and a room uses only rooms further down"
    elif target.is_private(included):
        rule = f"it is private to {target.name}"
    elif included not in target.public:
        rule = f"it is not among the public headers of {target.name}"
    else:
        return None
    return f'{where} includes {included}: {rule} ({DOC}, "{ROOMS}")'


def find_circle(edges):
    """One circle as a list of nodes, or None."""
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


def check_doc_names_the_tree(files, layers, rooms):
    """Each folder and header the tables name is in the tree, and each room folder is a row."""
    for layer in layers:
        for name in [layer.folder] + layer.allowed:
            if name not in files and not any(path.startswith(name) for path in files):
                failures.append(f'{DOC}, "{LAYERS}", names {name}, which is not in the tree')
    for room in rooms:
        for header in sorted(room.public | room.private):
            if header not in files:
                failures.append(f'{DOC}, "{ROOMS}", names {header}, which is not in the tree')
    for path in files:
        if path.startswith(MKSFX) and path.endswith(SOURCE_ENDINGS) and not room_of(path, rooms):
            failures.append(f'{path} lies in a room that "{ROOMS}" ({DOC}) does not list')


def main():
    try:
        with open(os.path.join(ROOT, DOC), encoding="utf-8") as doc:
            text = doc.read()
        layers, rooms = read_layers(text), read_rooms(text)
    except DocError as error:
        sys.exit(f"FAIL: {error}")
    files = set(tree_files())
    check_doc_names_the_tree(files, layers, rooms)
    layer_edges, room_edges, count = {}, {}, 0
    for path in sorted(files):
        if not path.endswith(SOURCE_ENDINGS):
            continue
        layer, source = owner(path, layers), room_of(path, rooms)
        for number, included in includes(path, files):
            count += 1
            where = f"{path}:{number}"
            target_layer, target = owner(included, layers), room_of(included, rooms)
            failures.extend(failure for failure in (
                layer_failure(where, included, layer),
                room_failure(where, included, source, target)) if failure)
            if layer and target_layer and layer is not target_layer:
                layer_edges.setdefault(layer.folder, set()).add(target_layer.folder)
            if source and target and source is not target:
                room_edges.setdefault(source.name, set()).add(target.name)
    for kind, edges in (("folders", layer_edges), ("rooms", room_edges)):
        circle = find_circle(edges)
        if circle:
            failures.append(f"the {kind} include one another in a circle: " + " -> ".join(circle))
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print(f"{count} includes held to {len(layers)} folders' and {len(rooms)} rooms' rules")
    sys.exit(1 if failures else 0)


main()
