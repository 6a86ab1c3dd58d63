#!/usr/bin/env python3
"""Damages a self-extractor in one chosen place, or reads it, for the end-to-end tests.

    patch_image.py IMAGE change WHERE        change one byte (no CRC fixed afterwards)
    patch_image.py IMAGE set FIELD VALUE     write a field of the configuration record and
                                             recompute stubCrc, so only that field is wrong
    patch_image.py IMAGE get FIELD           print a field of the configuration record
    patch_image.py IMAGE last-section        print the last section's name and characteristics
    patch_image.py IMAGE split WHERE FIRST REST
                                             cut the image in two, as onto two disks: FIRST
                                             gets the bytes before WHERE, still a loadable
                                             program (its last section ends with the file,
                                             stubCrc made right again); REST the bytes from
                                             WHERE on

WHERE is a file offset, or BASE+N with BASE one of header (headerStart), zip (zipStart), pe
(e_lfanew, the PE signature) or record (the configuration record). VALUE is a number, or
+N / -N relative to the field's current value.
"""
import struct
import sys
import zlib

MAGIC = b"KVQ\x01sfx\x02"
# name: (offset in the record, struct format)
FIELDS = {
    "stubCrc": (8, "<I"),
    "zipStart": (12, "<I"),
    "headerStart": (16, "<I"),
    "endRecordStart": (20, "<I"),
    "totalSize": (24, "<I"),
    "flags": (28, "<I"),
    "complete": (42, "<H"),
    "entryPoint": (54, "<I"),
}
CRC_AFTER_PE_HEADERS = 0x00000800
# What the self-check leaves out with the flag, in both layouts: the PE signature, the file
# header and the 224 bytes of a 32-bit optional header.
PE_HEADERS_SIZE = 248


def record_offset(image):
    offset = image.find(MAGIC)
    if offset < 0:
        sys.exit("no configuration record in the image")
    return offset


def field(name):
    if name not in FIELDS:
        sys.exit(f"unknown field {name!r}: use one of {', '.join(FIELDS)}")
    return FIELDS[name]


def read_field(image, name):
    where, form = field(name)
    return struct.unpack_from(form, image, record_offset(image) + where)[0]


def write_field(image, name, value):
    where, form = field(name)
    struct.pack_into(form, image, record_offset(image) + where, value)


def pe_offset(image):
    return struct.unpack_from("<I", image, 60)[0]


def recompute_stub_crc(image):
    """The CRC the stub expects: over [region start, zipStart) with stubCrc itself zero."""
    write_field(image, "stubCrc", 0)
    start = pe_offset(image) + PE_HEADERS_SIZE if read_field(image, "flags") & CRC_AFTER_PE_HEADERS else 0
    write_field(image, "stubCrc", zlib.crc32(image[start:read_field(image, "zipStart")]))


def resolve(image, where):
    base, plus, number = where.partition("+")
    if not plus:
        return int(where, 0)
    bases = {
        "header": lambda: read_field(image, "headerStart"),
        "zip": lambda: read_field(image, "zipStart"),
        "pe": lambda: pe_offset(image),
        "record": lambda: record_offset(image),
    }
    if base not in bases:
        sys.exit(f"unknown base {base!r}: use header, pe or record")
    return bases[base]() + int(number, 0)


def change(image, where):
    offset = resolve(image, where)
    image[offset] ^= 0xFF


def set_field(image, name, value):
    new = read_field(image, name) + int(value, 0) if value[0] in "+-" else int(value, 0)
    write_field(image, name, new)
    if name != "stubCrc" and read_field(image, "stubCrc") != 0:
        recompute_stub_crc(image)


def last_section_entry(image):
    pe = pe_offset(image)
    count, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    return pe + 24 + optional_size + 40 * (count - 1)


def last_section(image):
    entry = last_section_entry(image)
    name = image[entry:entry + 8].rstrip(b"\0").decode("latin-1")
    characteristics = struct.unpack_from("<I", image, entry + 36)[0]
    return f"{name} 0x{characteristics:08X}"


def split(image, where, first_path, rest_path):
    """A loader refuses a section whose raw data runs past the end of the file, so the first
    part's last section is shortened to what the part holds, rounded up to the file alignment
    (the loader reads a file's last sector whole)."""
    cut = resolve(image, where)
    first = image[:cut]
    entry = last_section_entry(first)
    raw_size, raw_start = struct.unpack_from("<II", first, entry + 16)
    alignment = struct.unpack_from("<I", first, pe_offset(first) + 24 + 36)[0]
    if not raw_start < cut <= raw_start + raw_size:
        sys.exit("the cut must lie inside the last section")
    kept = (cut - raw_start + alignment - 1) // alignment * alignment
    struct.pack_into("<I", first, entry + 16, kept)
    if read_field(first, "stubCrc") != 0:
        recompute_stub_crc(first)
    with open(first_path, "wb") as file:
        file.write(first)
    with open(rest_path, "wb") as file:
        file.write(image[cut:])


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    path, command, arguments = argv[1], argv[2], argv[3:]
    with open(path, "rb") as file:
        image = bytearray(file.read())
    if command == "get" and len(arguments) == 1:
        print(read_field(image, arguments[0]))
        return
    if command == "last-section" and not arguments:
        print(last_section(image))
        return
    if command == "split" and len(arguments) == 3:
        split(image, *arguments)
        return
    if command == "change" and len(arguments) == 1:
        change(image, arguments[0])
    elif command == "set" and len(arguments) == 2:
        set_field(image, *arguments)
    else:
        sys.exit(__doc__)
    with open(path, "wb") as file:
        file.write(image)


if __name__ == "__main__":
    main(sys.argv)
