#!/usr/bin/env python3
"""mksfx --check --json, read by Python's json module: one valid document on standard output
whatever the file holds, with the same checks as the text report, the settings as set, and
every entry as Python's zipfile (or, for a set of disks, the disk files themselves) sees it."""
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import zipfile

MKSFX = os.path.join(os.environ["SFX_BIN"], "mksfx")
failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


def mksfx(*arguments):
    return subprocess.run([MKSFX.encode(), *(a if isinstance(a, bytes) else a.encode()
                                             for a in arguments)], capture_output=True)


def check_json(path, status=0):
    """The parsed document; a document that does not parse stops the test."""
    run = mksfx("--check", path, "--json")
    expect(run.returncode == status, f"--check --json {path}: status {run.returncode}, not {status}")
    try:
        return json.loads(run.stdout.decode("utf-8"), object_pairs_hook=refuse_repeated_keys)
    except ValueError as error:
        sys.exit(f"FAIL: --check --json {path} is not one JSON document ({error}):\n{run.stdout!r}")


def refuse_repeated_keys(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError(f"a key repeated in {keys}")
    return dict(pairs)


def text_check_names(path):
    lines = mksfx("--check", path).stdout.decode("utf-8", "replace").splitlines()
    start = lines.index("Checks:") + 1
    return [re.match(r"  (.*?): (ok|FAILED)", line).group(1) for line in lines[start:]
            if line.startswith("  ")]


def build(folder, output, *options):
    run = mksfx(*options, folder, "-o", output)
    if run.returncode != 0:
        sys.exit(f"FAIL: mksfx {options} could not build: {run.stderr.decode()}")


def entries_as_zipfile_sees_them(path):
    with zipfile.ZipFile(path) as archive:
        return {info.filename.encode("cp437").decode("cp1252") if info.flag_bits & 0x800 == 0
                else info.filename: info for info in archive.infolist()}


def test_one_file(work, folder):
    message = "Install Widget now?\nIt takes a minute."
    password = os.path.join(work, "password")
    with open(password, "w") as file:
        file.write("sesame\n")
    for options, encrypted in (([], False), (["--password-file", password], True)):
        output = os.path.join(work, "widget.exe")
        # Texts are given in UTF-8, stored in the Windows code page and shown in UTF-8 again.
        build(folder, output, "--caption", "Café 2.1", "--message", message, "--message-yes-no",
              "--version-info", "FileVersion=2.1", *options)
        report = check_json(output)
        expect(report["ok"] is True and report["file"] == output, f"ok and file: {report}")
        expect([check["name"] for check in report["checks"]] == text_check_names(output),
               "the checks differ from those of the text report")
        expect(all(check["ok"] and "detail" in check for check in report["checks"]),
               f"a check of a sound image is not ok: {report['checks']}")
        settings = report["settings"]
        expect(settings["caption"] == "Café 2.1", f"caption {settings['caption']!r}")
        expect(settings["message"] == message, f"message {settings['message']!r}")
        expect({"caption", "message-question"} <= set(settings["flag_names"]),
               f"flag names {settings['flag_names']}")
        expect(settings["code_page"] == 1252, f"code page {settings['code_page']}")
        expect(settings["run_program"] is None and settings["temporary_folder"] is False,
               f"an image without --run runs {settings['run_program']!r}")
        expect(report["resources"]["version"].get("FileVersion") == "2.1",
               f"version texts {report['resources']['version']}")
        expect(report["resources"]["execution_level"] == "asInvoker", "execution level")
        expect(len(report["resources"]["icon_sizes"]) == 3, "icon sizes")
        seen = entries_as_zipfile_sees_them(output)
        listed = {entry["name"]: entry for entry in report["entries"]}
        expect(sorted(listed) == sorted(seen), f"entries {sorted(listed)}, zipfile {sorted(seen)}")
        for name, entry in listed.items():
            info = seen.get(name)
            if info is None:
                continue
            method = {0: "stored", 8: "deflate"}[info.compress_type]
            expected = (method, info.compress_type, info.compress_size, info.file_size,
                        encrypted and not info.is_dir(), info.flag_bits & 0x800 != 0, 1)
            actual = (entry["method"], entry["method_number"], entry["compressed_size"],
                      entry["uncompressed_size"], entry["encrypted"], entry["unicode_name"],
                      entry["disk"])
            expect(actual == expected, f"{name}: {actual}, zipfile says {expected}")


def test_installer_mode(work):
    """The command comes back as given, in UTF-8 again, in both reports."""
    folder = os.path.join(work, "installer")   # it holds the program the command names
    os.makedirs(os.path.join(folder, "bin"))
    with open(os.path.join(folder, "bin", "setup.exe"), "wb") as file:
        file.write(b"MZ")
    output = os.path.join(work, "installer.exe")
    command = 'bin\\setup.exe /quiet "C:\\Café"'
    build(folder, output, "--run", command, "--temp")
    settings = check_json(output)["settings"]
    expect(settings["run_program"] == command, f"run_program {settings['run_program']!r}")
    expect(settings["temporary_folder"] is True, "temporary_folder is not true")
    expect({"run-program", "temp-folder"} <= set(settings["flag_names"]),
           f"flag names {settings['flag_names']}")
    text = mksfx("--check", output).stdout.decode("utf-8")
    expect('  run program:     "bin\\setup.exe /quiet \\"C:\\Café\\""\n' in text
           and "  temporary mode:  on\n" in text, f"the text report shows:\n{text}")


def test_set_of_disks(work, folder):
    output = os.path.join(work, "set", "setup.exe")
    build(folder, output, "--span", "360k")
    report = check_json(os.path.join(work, "set", "setup.disk1"))
    expect(report["ok"] is True, f"the set fails: {report['checks']}")
    disks = sorted(name for name in os.listdir(os.path.join(work, "set")) if ".disk" in name)
    expect(report["disks"] == len(disks) > 1, f"{report['disks']} disks, {len(disks)} folders")
    for entry in report["entries"]:
        with open(os.path.join(work, "set", f"setup.disk{entry['disk']}", "SETUP.EXE"), "rb") as f:
            data = f.read()
        name = entry["name"].encode("utf-8" if entry["unicode_name"] else "cp1252")
        # The local header (30 bytes, then the name) lies on the disk named.
        at = [m.start() for m in re.finditer(re.escape(name), data)]
        expect(any(data[a - 30:a - 26] == b"PK\x03\x04" for a in at),
               f"{entry['name']}: no local header on disk {entry['disk']}")
    expect(max(entry["disk"] for entry in report["entries"]) > 1, "every entry on disk 1")


def test_broken_files(work, folder):
    output = os.path.join(work, "changed.exe")
    build(folder, output)
    with open(output, "r+b") as file:
        file.seek(300)
        byte = file.read(1)
        file.seek(300)
        file.write(bytes([byte[0] ^ 0xFF]))
    report = check_json(output, status=1)
    failed = [check for check in report["checks"] if not check["ok"]]
    expect(report["ok"] is False and [c["name"] for c in failed] == ["stub CRC"]
           and "failure" in failed[0], f"a changed byte: {failed}")

    # A name that is not UTF-8 still gives valid JSON; so does a file that is no self-extractor.
    stranger = os.path.join(work.encode(), b"not-one-\xff.exe")
    with open(stranger, "wb") as file:
        file.write(b"MZ" + bytes(2000))
    run = mksfx("--check", stranger, "--json")
    try:
        report = json.loads(run.stdout.decode("utf-8"))
    except ValueError as error:
        sys.exit(f"FAIL: no valid JSON for a file that is no self-extractor ({error}): {run.stdout!r}")
    expect(run.returncode == 1 and report["ok"] is False, "no self-extractor, yet ok")
    expect(report["file"].endswith("not-one-\ufffd.exe"), f"file {report['file']!r}")
    expect(report["settings"] is None and report["entries"] is None,
           "settings or entries without a configuration record")


def main():
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "widget")
        os.makedirs(os.path.join(folder, "docs", "empty"))
        with open(os.path.join(folder, "README.txt"), "w") as file:
            file.write("Read me.\n" * 50)
        with open(os.path.join(folder, "docs", "café.txt"), "w") as file:
            file.write("café\n")
        # Beyond Windows-1252: stored as UTF-8, listed as Unicode.
        with open(os.path.join(folder, "docs", "説明書.txt"), "w") as file:
            file.write("read me\n")
        with open(os.path.join(folder, "random.bin"), "wb") as file:
            file.write(random.Random(7).randbytes(500000))
        with open(os.path.join(folder, "zz-after.txt"), "w") as file:  # behind the big file
            file.write("last\n")
        test_one_file(work, folder)
        test_installer_mode(work)
        test_set_of_disks(work, folder)
        test_broken_files(work, folder)
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("mksfx --check --json agrees with the text report, zipfile and the disks")


if __name__ == "__main__":
    main()
