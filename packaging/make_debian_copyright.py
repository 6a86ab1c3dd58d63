#!/usr/bin/env python3
"""Writes the Debian copyright file (machine-readable format 1.0) from the project's LICENSE.

    make_debian_copyright.py LICENSE UPSTREAM-NAME OUTPUT

LICENSE is the MIT licence: a title line, the copyright line, then the licence's text. The
copyright file names the same holders and carries the same text, under Debian's name for this
licence, Expat; made at build time, it cannot differ from LICENSE.
"""
import sys

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
TITLE = "MIT License"
COPYRIGHT = "Copyright (c) "


def fail(message):
    sys.exit(f"make_debian_copyright.py: {message}")


def read_license(path):
    """The holders (with the years) and the licence's text as lines."""
    with open(path, encoding="utf-8") as file:
        lines = file.read().splitlines()
    if not lines or lines[0].strip() != TITLE:
        fail(f"{path} does not start with '{TITLE}'; only that licence is known here")
    notices = [i for i, line in enumerate(lines) if line.startswith(COPYRIGHT)]
    if len(notices) != 1:
        fail(f"{path} needs exactly one line starting with '{COPYRIGHT}', not {len(notices)}")
    text = lines[notices[0] + 1:]
    while text and not text[0].strip():
        text.pop(0)
    while text and not text[-1].strip():
        text.pop()
    if not text:
        fail(f"{path} holds no licence text after its copyright line")
    return lines[notices[0]][len(COPYRIGHT):].strip(), text


def main():
    if len(sys.argv) != 4:
        fail("usage: make_debian_copyright.py LICENSE UPSTREAM-NAME OUTPUT")
    license_path, upstream_name, output = sys.argv[1:]
    holders, text = read_license(license_path)
    # In a field's continuation lines every line starts with a space, and an empty line is " .".
    body = "\n".join(f" {line}" if line.strip() else " ." for line in text)
    with open(output, "w", encoding="utf-8") as file:
        file.write(f"Format: {FORMAT}\n"
                   f"Upstream-Name: {upstream_name}\n"
                   "\n"
                   "Files: *\n"
                   f"Copyright: {holders}\n"
                   "License: Expat\n"
                   f"{body}\n")


if __name__ == "__main__":
    main()
