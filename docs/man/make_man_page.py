#!/usr/bin/env python3
"""Makes a man page from its template and the options table of a tool's guide in docs/.

    make_man_page.py TEMPLATE GUIDE.md VERSION OUTPUT

The guide's "## Options" table (| `-o FILE`, `--output FILE` | What it does. |) becomes the
OPTIONS section, in place of the template's line @OPTIONS@; @VERSION@ becomes VERSION. So the
options are described once, in the guide, and the man page cannot fall behind it.
"""
import re
import sys

CODE = re.compile(r"`([^`]+)`")
BOLD = re.compile(r"\*\*([^*]+)\*\*")
SEPARATOR = re.compile(r"^\|[-| :]+\|\s*$")
LINK = re.compile(r"\[([^\]]+)\]\([^)]+\)")
# In a code span, a word in capitals is a value the user supplies: FILE, N, SIZE, KEY=VALUE.
METAVARIABLE = re.compile(r"\b([A-Z][A-Z0-9_]*)\b")


def code_span(text):
    """Literal text in bold, the values in it in italics, with real minus signs."""
    parts = []
    for index, piece in enumerate(METAVARIABLE.split(text)):
        if piece:
            font = "I" if index % 2 else "B"
            parts.append(rf"\f{font}{piece}\fR")
    return "".join(parts).replace("-", r"\-")


def inline(text):
    """One table cell of Markdown as roff text."""
    text = text.replace("\\", r"\e")
    text = LINK.sub(r"\1", text)
    text = BOLD.sub(r"\\fB\1\\fR", text)
    text = CODE.sub(lambda match: code_span(match.group(1)), text)
    # A line starting with a dot or a quote would be read as a request.
    return r"\&" + text if text[:1] in (".", "'") else text


def options_table(guide):
    """The rows of the table under "## Options", as (option cell, description cell)."""
    rows, inside = [], False
    for line in guide.splitlines():
        if line.startswith("## "):
            inside = line.strip() == "## Options"
            continue
        if not inside or not line.startswith("|") or SEPARATOR.match(line):
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split(" | ")]
        if len(cells) != 2:
            sys.exit(f"make_man_page: an options row without two cells: {line}")
        if cells[0] == "Option":
            continue
        rows.append(cells)
    if not rows:
        sys.exit("make_man_page: the guide has no options table under '## Options'")
    return rows


def options_section(guide):
    lines = []
    for option, description in options_table(guide):
        lines += [".TP", inline(option), inline(description)]
    return "\n".join(lines)


def main():
    template_path, guide_path, version, output_path = sys.argv[1:]
    with open(template_path, encoding="utf-8") as template, \
            open(guide_path, encoding="utf-8") as guide:
        page = template.read()
        options = options_section(guide.read())
    if "@OPTIONS@" not in page:
        sys.exit(f"make_man_page: {template_path} has no @OPTIONS@ line")
    page = page.replace("@OPTIONS@", options).replace("@VERSION@", version)
    with open(output_path, "w", encoding="utf-8") as output:
        output.write(page)


if __name__ == "__main__":
    main()
