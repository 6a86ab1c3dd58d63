#!/usr/bin/env python3
"""SOURCE_DATE_EPOCH: two builds with the same value, run at different times, give the same
bytes, the floppy images of a set of disks included; the value is what the PE and resource
time stamps, the version resource's file date and the images' entries hold; without it those
stamps stay 0; a value that is not a time is refused."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

MKSFX = os.path.join(os.environ["SFX_BIN"], "mksfx")
EPOCH = 1700000000  # 2023-11-14 22:13:20 UTC
failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


def mksfx(arguments, epoch):
    environment = dict(os.environ)
    environment.pop("SOURCE_DATE_EPOCH", None)
    if epoch is not None:
        environment["SOURCE_DATE_EPOCH"] = str(epoch)
    return subprocess.run([MKSFX, *arguments], capture_output=True, text=True, env=environment)


def build_all(folder, into, epoch):
    """One self-extractor and one set of 360k disks with floppy images; every file written."""
    os.makedirs(f"{into}/one")
    for arguments in ([folder, "-o", f"{into}/one/widget.exe"],
                      ["--span", "360k", "--disk-images", folder, "-o", f"{into}/set/setup.exe"]):
        run = mksfx(arguments, epoch)
        if run.returncode != 0:
            sys.exit(f"FAIL: mksfx {arguments} could not build: {run.stderr}")
    files = {}
    for root, _, names in os.walk(into):
        for name in names:
            with open(os.path.join(root, name), "rb") as file:
                files[os.path.relpath(os.path.join(root, name), into)] = file.read()
    return files


def stamps(image):
    """The file header's time stamp, the resource root's, and the version's file date."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    table = pe + 24 + optional_size
    rsrc = next(table + 40 * k for k in range(sections)
                if image[table + 40 * k:table + 40 * k + 8].rstrip(b"\0") == b".rsrc")
    raw = struct.unpack_from("<I", image, rsrc + 20)[0]
    fixed = image.index(struct.pack("<I", 0xFEEF04BD))
    date_high, date_low = struct.unpack_from("<II", image, fixed + 44)
    return (struct.unpack_from("<I", image, pe + 8)[0], struct.unpack_from("<I", image, raw + 4)[0],
            date_high << 32 | date_low)


def file_time(seconds):
    return (seconds + 11644473600) * 10000000


def main():
    if shutil.which("mformat") is None:
        print("SKIP [tools.reproducible]: mtools is not installed (needed for floppy images)")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "widget")
        os.makedirs(folder)
        with open(os.path.join(folder, "big.bin"), "wb") as file:
            file.write(bytes(range(256)) * 2000 + os.urandom(500000))
        with open(os.path.join(folder, "readme.txt"), "w") as file:
            file.write("Read me.\n")

        first = build_all(folder, f"{work}/first", EPOCH)
        time.sleep(2.1)  # floppy entries count in 2-second steps: a new time would show
        second = build_all(folder, f"{work}/second", EPOCH)
        images = sorted(name for name in first if name.endswith(".img"))
        expect(len(images) >= 2, f"no set of floppy images: {sorted(first)}")
        differing = sorted(name for name in first if first[name] != second.get(name))
        expect(sorted(first) == sorted(second) and not differing,
               f"two builds with the same SOURCE_DATE_EPOCH differ: {differing}")

        later = build_all(folder, f"{work}/later", EPOCH + 100000000)
        expect(all(later[name] != first[name] for name in images + ["one/widget.exe"]),
               "another SOURCE_DATE_EPOCH gave the same images or program")

        expect(stamps(first["one/widget.exe"]) == (EPOCH, EPOCH, file_time(EPOCH)),
               f"time stamps {stamps(first['one/widget.exe'])}, not {EPOCH} and its FILETIME")
        unset = build_all(folder, f"{work}/unset", None)
        expect(stamps(unset["one/widget.exe"]) == (0, 0, 0),
               f"without SOURCE_DATE_EPOCH the stamps are {stamps(unset['one/widget.exe'])}")
        listing = subprocess.run(["mdir", "-i", f"{work}/first/{images[0]}", "::"],
                                 capture_output=True, text=True, env={**os.environ, "MTOOLSRC": "/dev/null"})
        expect("2023-11-14  22:13" in listing.stdout, f"the image's entries: {listing.stdout}")

        for value in ("x", "-1", "1.5", "4294967296", "17000000000"):
            run = mksfx([folder, "-o", f"{work}/refused.exe"], value)
            expect(run.returncode == 1 and "SOURCE_DATE_EPOCH" in run.stderr
                   and not os.path.exists(f"{work}/refused.exe"),
                   f"SOURCE_DATE_EPOCH={value}: status {run.returncode}, {run.stderr!r}")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"same bytes twice with SOURCE_DATE_EPOCH, {len(images)} floppy images included")


if __name__ == "__main__":
    main()
