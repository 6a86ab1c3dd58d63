#!/usr/bin/env python3
"""Damages a self-extractor in one chosen place, or reads it, for the end-to-end tests.

    patch_image.py IMAGE change WHERE        change one byte (no CRC fixed afterwards)
    patch_image.py IMAGE set FIELD VALUE     write a field of the configuration record and
                                             recompute stubCrc, so only that field is wrong
    patch_image.py IMAGE get FIELD           print a field of the configuration record
    patch_image.py IMAGE last-section        print the last section's name and characteristics

WHERE is a file offset, or BASE+N with BASE one of header (headerStart), pe (e_lfanew, the PE
signature) or record (the configuration record). VALUE is a number, or +N / -N relative to
the field's current value.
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
# PE signature, file header and the 224-byte optional header of a 32-bit image.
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


def last_section(image):
    pe = pe_offset(image)
    count, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    entry = pe + 24 + optional_size + 40 * (count - 1)
    name = image[entry:entry + 8].rstrip(b"\0").decode("latin-1")
    characteristics = struct.unpack_from("<I", image, entry + 36)[0]
    return f"{name} 0x{characteristics:08X}"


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
