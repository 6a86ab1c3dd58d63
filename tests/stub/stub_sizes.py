#!/usr/bin/env python3
"""The stubs' size ledger: for each built stub, its file size against its budget, the size of
each part of the file, how far each part can grow before the file takes its next 512-byte
step (the headers fill one 512-byte block, each section is padded to 512), and its largest
functions.

Function sizes need symbols, which the stub is linked without. Link-time optimisation makes
the code at the link, so only the stub's own link, run again without -s, gives the functions
as the stub holds them. Their sizes are the distance to the next symbol, as nm --size-sort
measures them in an image whose symbols carry no size.

Usage: stub_sizes.py  (reads build/bin and the win32 and win64 builds)
"""
import os
import re
import shlex
import struct
import subprocess
import sys
import tempfile

# The source tree keeps no compiled copy of the stub check it takes the budgets from.
sys.dont_write_bytecode = True
from check_stub import ARCHITECTURES

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# Each stub, the build that links it, and that build's cross tools.
STUBS = [("sfxstub.exe", "win32", "i686-w64-mingw32-"),
         ("sfxstub64.exe", "win64", "x86_64-w64-mingw32-")]
# mksfx adds a section header of its own after the stub's, within the same header block.
BUILDER_SECTION_HEADER = 40
LARGEST = 12
# A line of objdump -t, giving its section's number, its type (20 is a function), its value
# within the section and its name.
SYMBOL = re.compile(r"^\[\s*\d+\]\(sec\s+(-?\d+)\)\(fl 0x\w+\)\(ty\s+(\w+)\)\(scl\s+\d+\) "
                    r"\(nx \d+\) 0x([0-9a-f]+) (.+)$", re.M)


def layout(data):
    """(machine, header bytes used, header block size, [(section, size, bytes in file)])."""
    pe = struct.unpack_from("<I", data, 60)[0]
    machine, count = struct.unpack_from("<HH", data, pe + 4)
    optional = pe + 24
    table = optional + struct.unpack_from("<H", data, pe + 20)[0]
    header_block = struct.unpack_from("<I", data, optional + 60)[0]
    sections = []
    for at in range(table, table + 40 * count, 40):
        size, _, in_file = struct.unpack_from("<3I", data, at + 8)
        sections.append((data[at:at + 8].rstrip(b"\0").decode(), size, in_file))
    return machine, table + 40 * count, header_block, sections


def relink_unstripped(build, output):
    """Runs the stub's link command from its build again, keeping the symbols."""
    with open(os.path.join(build, "CMakeFiles", "sfxstub.dir", "link.txt")) as link:
        command = shlex.split(next(line for line in link if " -o " in line))
    command[command.index("-o") + 1] = output
    command = [word for word in command if word != "-s" and not word.startswith("-Wl,--out-implib")]
    subprocess.run(command, cwd=build, check=True)


def largest_functions(tools, image):
    """The image's code size, and [(size, name)] of the biggest functions in it, biggest
    first."""
    with open(image, "rb") as file:
        sections = layout(file.read())[3]
    code = next(i for i, section in enumerate(sections, 1) if section[0] == ".text")
    code_size = sections[code - 1][1]
    listing = subprocess.run([tools + "objdump", "-t", image], capture_output=True, text=True,
                             check=True).stdout
    symbols = [(int(value, 16), kind == "20", name)
               for section, kind, value, name in SYMBOL.findall(listing) if int(section) == code]
    starts = sorted({value for value, _, _ in symbols} | {code_size})
    following = dict(zip(starts, starts[1:]))
    sizes = sorted(((following[value] - value, name) for value, function, name in symbols
                    if function), reverse=True)[:LARGEST]
    names = subprocess.run([tools + "c++filt"], input="\n".join(name for _, name in sizes),
                           capture_output=True, text=True, check=True).stdout.splitlines()
    return code_size, [(size, name) for (size, _), name in zip(sizes, names)]


def report(stub, build, tools):
    with open(stub, "rb") as file:
        data = file.read()
    machine, header_used, header_block, sections = layout(data)
    budget, kind = ARCHITECTURES[machine][1], ARCHITECTURES[machine][3]
    margin = budget - len(data)
    print(f"{os.path.relpath(stub, ROOT)}: {len(data)} bytes, {kind}; budget {budget}, "
          + (f"{margin} bytes left" if margin >= 0 else f"{-margin} bytes over"))
    print(f"  {'part':<8} {'size':>8} {'in file':>8} {'room':>6}")
    room = header_block - header_used - BUILDER_SECTION_HEADER
    print(f"  {'headers':<8} {header_used:>8} {header_block:>8} {room:>6}"
          f"  (after the {BUILDER_SECTION_HEADER}-byte section header mksfx adds)")
    for name, size, in_file in sections:
        if in_file:
            print(f"  {name:<8} {size:>8} {in_file:>8} {in_file - size:>6}")
        else:
            print(f"  {name:<8} {size:>8} {0:>8} {'-':>6}  (zero-filled when loaded)")
    with tempfile.TemporaryDirectory() as scratch:
        unstripped = os.path.join(scratch, "unstripped.exe")
        relink_unstripped(build, unstripped)
        code_size, functions = largest_functions(tools, unstripped)
    stub_code = next(size for name, size, _ in sections if name == ".text")
    if code_size != stub_code:
        print(f"  the link again makes {code_size} bytes of code, not {stub_code}: "
              "the build has changed since this stub was made")
    print("  largest functions:")
    for size, name in functions:
        print(f"  {size:>8}  {name}")


def main():
    missing = [path for name, build, _ in STUBS
               for path in (os.path.join(ROOT, "build", "bin", name),
                            os.path.join(ROOT, "build", build, "CMakeFiles", "sfxstub.dir"))
               if not os.path.exists(path)]
    if missing:
        sys.exit(f"not built: {', '.join(missing)} (make build)")
    for number, (name, build, tools) in enumerate(STUBS):
        if number:
            print()
        report(os.path.join(ROOT, "build", "bin", name), os.path.join(ROOT, "build", build), tools)


main()
