"""The two include tables of docs/ARCHITECTURE.md, read from the markdown itself, so that the
include check and the document cannot say different things: "What each folder may include"
(the core's layers and the tools) and "The builder's rooms" (tools/mksfx/, top to bottom)."""
import re

DOC = "docs/ARCHITECTURE.md"
LAYERS = "What each folder may include"
ROOMS = "The builder's rooms"
MKSFX = "tools/mksfx/"


class DocError(Exception):
    """The document no longer has the shape this reader expects."""


class Layer:
    """One folder of the layers table: what its files may include, by folder or by file."""

    def __init__(self, folder, may, never):
        self.folder, self.may_text, self.never_text = folder, plain(may), plain(never)
        self.allowed = quoted(may) + ([folder] if re.search(r"\bitself\b", may) else [])

    def allows(self, included):
        return any(included == name or (name.endswith("/") and included.startswith(name))
                   for name in self.allowed)


class Room:
    """One room of the builder, with its rank: 0 is the command line on top, and a room may
    include only rooms of a higher rank."""

    def __init__(self, rank, folder, public, private):
        self.rank, self.folder, self.top = rank, folder, folder == MKSFX
        self.name = "the command line" if self.top else folder[len(MKSFX):]
        self.public = {folder + name for name in quoted(public)}
        self.all_private = private.strip() == "all"
        self.private = {folder + name for name in quoted(private)}

    def holds(self, path):
        rest = path[len(self.folder):]
        return path.startswith(self.folder) and ("/" not in rest if self.top else True)

    def is_private(self, path):
        return self.all_private or path in self.private


def quoted(cell):
    """The names in backquotes: folders end with '/', files are paths from the root."""
    return re.findall(r"`([^`]+)`", cell)


def plain(cell):
    """A cell as a message quotes it, without the markdown's backquotes."""
    return cell.replace("`", "")


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def section_table(text, heading, columns):
    """The first table under "## heading", one dict per row keyed by the header's names."""
    section = re.search(rf"^## {re.escape(heading)}\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    if not section:
        raise DocError(f'{DOC} has no section "{heading}"')
    table = re.search(r"^\|.*\|\n(?:\|.*\|\n?)+", section.group(1), re.M)
    if not table:
        raise DocError(f'{DOC} has no table under "{heading}"')
    header, _, *rows = table.group(0).splitlines()
    names = cells(header)
    missing = [column for column in columns if column not in names]
    if missing or not rows:
        raise DocError(f'the table under "{heading}" lacks rows or the columns {missing}')
    return [dict(zip(names, cells(row))) for row in rows]


def read_layers(text):
    layers = []
    for row in section_table(text, LAYERS, ["folder", "may include", "never"]):
        folders = quoted(row["folder"])
        if not folders:
            raise DocError(f'a row of "{LAYERS}" names no folder: {row["folder"]}')
        layers += [Layer(folder, row["may include"], row["never"]) for folder in folders]
    return layers


def read_rooms(text):
    rooms = []
    for rank, row in enumerate(section_table(text, ROOMS, ["room", "public headers", "private"])):
        names = quoted(row["room"])
        if len(names) != 1:
            raise DocError(f'a row of "{ROOMS}" does not name one room: {row["room"]}')
        folder = names[0] if names[0].startswith(MKSFX) else MKSFX + names[0]
        rooms.append(Room(rank, folder, row["public headers"], row["private"]))
    if not rooms[0].top:
        raise DocError(f'the first row of "{ROOMS}" is not the command line, {MKSFX}')
    return rooms
