#!/usr/bin/env python3
"""Writes a benchmark input: a deterministic tree of files.

Usage: make_corpus.py FOLDER [MEGABYTES]          mixed text and binary files (default 120 MB)
       make_corpus.py --small FOLDER [COUNT]      COUNT files of 1 to 8 KB (default 20,000)
       make_corpus.py --big FOLDER [MEGABYTES]    one binary file (default 200 MB)
The same arguments always give the same bytes, so runs on different days compare.
"""
import os
import random
import struct
import sys

WORDS = ("archive extract folder window dialog meter stream window block literal length "
         "distance table symbol header central record entry password disk label volume "
         "the of and to in is for that with on as by it this be are from at or an").split()


def prose(rng, size):
    out, total = [], 0
    while total < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 16))).capitalize() + ".\n"
        out.append(line)
        total += len(line)
    return "".join(out).encode()[:size]


def source_code(rng, size):
    out, total, n = [], 0, 0
    while total < size:
        name = rng.choice(WORDS) + rng.choice(WORDS).capitalize()
        line = (f"static int {name}{n}(int value) {{\n  if (value > {rng.randint(0, 999)}) "
                f"return value * {rng.randint(2, 9)};\n  return {name}{n - 1 if n else 0}(value + 1);\n}}\n\n")
        out.append(line)
        total += len(line)
        n += 1
    return "".join(out).encode()[:size]


def records(rng, size):
    """Binary records with slowly changing fields, like a database or an image format."""
    out = bytearray()
    value = 0
    while len(out) < size:
        value += rng.randint(0, 3)
        out += struct.pack("<IHHf", value, rng.randint(0, 15), 0x1234, value / 7.0)
    return bytes(out[:size])


def noise(rng, size):
    return rng.randbytes(size)


KINDS = [(prose, ".txt", 0.35), (source_code, ".c", 0.25), (records, ".dat", 0.25), (noise, ".bin", 0.15)]


def small_files(folder, count):
    """Many small files in folders of 50, as a source tree or a web site has them."""
    rng = random.Random(20261213)
    written = 0
    for index in range(count):
        make, suffix, _ = rng.choices(KINDS, weights=[k[2] for k in KINDS])[0]
        size = rng.randint(1024, 8192)
        path = os.path.join(folder, f"dir{index // 50:03d}", f"file{index:05d}{suffix}")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(make(rng, size))
        written += size
    print(f"{count} files, {written} bytes in {folder}")


def big_file(folder, megabytes):
    """One binary file: 64 KB pieces of records, code and noise taken from a pool at random
    places, so that it neither compresses to nothing nor is all noise."""
    rng = random.Random(20261214)
    pool = records(rng, 4 << 20) + source_code(rng, 2 << 20) + noise(rng, 2 << 20)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "big.bin")
    piece = 65536
    with open(path, "wb") as f:
        for _ in range(megabytes * 1024 * 1024 // piece):
            start = rng.randrange(len(pool) - piece)
            f.write(pool[start:start + piece])
    print(f"1 file, {megabytes} MB in {path}")


def main():
    if sys.argv[1] == "--small":
        small_files(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 20000)
        return
    if sys.argv[1] == "--big":
        big_file(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 200)
        return
    folder = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 120
    rng = random.Random(20261212)
    budget = megabytes * 1024 * 1024
    written, index = 0, 0
    while written < budget:
        make, suffix, _ = rng.choices(KINDS, weights=[k[2] for k in KINDS])[0]
        size = min(int(rng.lognormvariate(11, 1.6)), 8 * 1024 * 1024, budget - written)
        path = os.path.join(folder, f"dir{index % 23:02d}", f"sub{index % 5}", f"file{index:05d}{suffix}")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(make(rng, max(size, 0)))
        written += max(size, 0)
        index += 1
    print(f"{index} files, {written} bytes in {folder}")


if __name__ == "__main__":
    main()
