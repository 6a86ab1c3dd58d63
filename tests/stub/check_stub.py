#!/usr/bin/env python3
"""Checks the built stub as a release engineer would: a GUI program, PE32 for i386 or PE32+ for
x86-64, within its size budget, importing only system libraries (no C runtime), with its entry
point stamped into the configuration record, and holding none of the ZIP record signatures
anywhere in its bytes.

Usage: check_stub.py STUB.exe
"""
import struct
import sys

# machine: (optional header magic, size budget, the data directories' offset in the optional
# header, what it is). The budgets hold the decoder's fast paths, installer mode, Unicode names
# and every path through the wide calls on Windows NT together (the 32-bit stub keeps the ANSI
# route of Windows 9x beside them); each feature's own share is measured where it lands.
ARCHITECTURES = {
    0x14C: (0x10B, 27 * 1024, 96, "PE32 for i386"),
    0x8664: (0x20B, 34 * 1024, 112, "PE32+ for x86-64"),
}
SIGNATURES = [b"PK\x03\x04", b"PK\x01\x02", b"PK\x05\x06", b"PK\x07\x08", b"PK00"]
MAGIC = b"KVQ\x01sfx\x02"
SYSTEM_LIBRARIES = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll"}


def rva_to_offset(sections, rva):
    for virtual_address, virtual_size, raw_offset, raw_size in sections:
        if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
            return raw_offset + rva - virtual_address
    raise ValueError(f"RVA {rva:#x} lies in no section")


def imported_libraries(data, sections, import_rva):
    names, at = [], rva_to_offset(sections, import_rva)
    while True:
        entry = struct.unpack_from("<5I", data, at)
        if not any(entry):
            return names
        name_at = rva_to_offset(sections, entry[3])
        names.append(data[name_at:data.index(b"\0", name_at)].decode().lower())
        at += 20


def main():
    data = open(sys.argv[1], "rb").read()
    problems = []
    if data[:2] != b"MZ":
        sys.exit("not an executable: no MZ header")
    pe = struct.unpack_from("<I", data, 60)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit("not a PE file")
    machine, section_count = struct.unpack_from("<HH", data, pe + 4)
    if machine not in ARCHITECTURES:
        sys.exit(f"machine {machine:#x} is neither i386 nor x86-64")
    expected_magic, budget, directories, kind = ARCHITECTURES[machine]
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    entry_point, = struct.unpack_from("<I", data, optional + 16)
    subsystem, = struct.unpack_from("<H", data, optional + 68)
    import_rva, = struct.unpack_from("<I", data, optional + directories + 8)
    address_table_rva, address_table_size = struct.unpack_from("<2I", data, optional + directories + 12 * 8)
    if magic != expected_magic:
        problems.append(f"not {kind} (optional header {magic:#x})")
    if len(data) > budget:
        problems.append(f"the stub is {len(data)} bytes, over its budget of {budget}")
    if subsystem != 2:
        problems.append(f"subsystem {subsystem}, not the Windows GUI (2)")

    table = optional + struct.unpack_from("<H", data, pe + 20)[0]
    sections = []
    for i in range(section_count):
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<4I", data, table + 40 * i + 8)
        characteristics, = struct.unpack_from("<I", data, table + 40 * i + 36)
        sections.append((virtual_address, virtual_size, raw_offset, raw_size))
        # The import address tables share the code's read-only section; the loader makes them
        # writable while it fills them in only where the directory entry says they are.
        holds_imports = virtual_address <= import_rva < virtual_address + virtual_size
        if holds_imports and not characteristics & 0x80000000 and (
                not address_table_size or
                not virtual_address <= address_table_rva < virtual_address + virtual_size):
            problems.append(f"section {i + 1} holds the imports read-only without an address-table directory entry")
        # A loader reads a section's file data whole; a section that runs past the end of the
        # file is refused by Windows.
        if raw_offset + raw_size > len(data):
            problems.append(f"section {i + 1}'s file data ends at {raw_offset + raw_size:#x}, past the file's end")
    libraries = set(imported_libraries(data, sections, import_rva))
    if not libraries <= SYSTEM_LIBRARIES:
        problems.append(f"imports beyond the system libraries: {sorted(libraries - SYSTEM_LIBRARIES)}")

    record = data.find(MAGIC)
    if record < 0:
        problems.append("no configuration record")
    elif struct.unpack_from("<I", data, record + 54)[0] != entry_point:
        problems.append("the configuration record does not hold the stub's entry point")

    for signature in SIGNATURES:
        if signature in data:
            problems.append(f"a ZIP record signature {signature!r} at offset {data.index(signature)}")

    for problem in problems:
        print("FAIL:", problem)
    print(f"stub: {kind}, {len(data)} bytes, imports from {', '.join(sorted(libraries))}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
