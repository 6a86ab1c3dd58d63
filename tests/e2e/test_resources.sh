#!/usr/bin/env bash
# What Windows reads of a self-extractor before it runs it: the manifest (asInvoker, so that
# SETUP.EXE starts for a standard user without asking for administrator rights), the icon and
# the version texts. Read back with pefile and, under Wine, through the Win32 calls that
# Explorer and deployment tools use; the program still behaves as before.
source "$(dirname "$0")/lib.sh"

require_file "$SFX_STUB" "${MKSFX[0]}"
require_command python3
# Debian's python3-pefile serves the system's interpreter, which may not be the first python3.
PEFILE_PYTHON=
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import pefile' 2>/dev/null; then PEFILE_PYTHON=$candidate; break; fi
done
[ -n "$PEFILE_PYTHON" ] || e2e_skip "no python3 with pefile (scripts/deps.sh installs python3-pefile)"
e2e_start

CAPTION="Tarnix Self-Extractor"
INFO="Sample files"
CONTENT="$(make_test_dir content)"
mkdir -p "$CONTENT/docs"
printf 'read me\r\n' >"$CONTENT/readme.txt"
head -c 3000 /dev/urandom >"$CONTENT/docs/noise.bin"

# manifest's execution level | icon sizes | the version texts, one "KEY=TEXT" a line
resources() {
  "$PEFILE_PYTHON" - "$1" <<'PY'
import re, sys, pefile
pe = pefile.PE(sys.argv[1])
found = {e.id: e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries}
def data(type_id, index=0):
    leaf = found[type_id].directory.entries[index].directory.entries[0].data.struct
    return pe.get_data(leaf.OffsetToData, leaf.Size)
print(re.search(rb'requestedExecutionLevel level="(\w+)"', data(24)).group(1).decode())
group = data(14)
sizes = [group[6 + 14 * i] or 256 for i in range(int.from_bytes(group[4:6], "little"))]
print("icons", *sizes)
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for key, value in info.StringTable[0].entries.items():
            print(f"{key.decode()}={value.decode()}")
PY
}

# build NAME [MKSFX OPTIONS...]: $E2E_TMP/NAME from the content folder, named in SFX.
build() {
  local name=$1
  shift
  SFX="$E2E_TMP/$name"
  "${MKSFX[@]}" "$@" --info "$INFO" "$CONTENT" -o "$SFX" >"$E2E_TMP/mksfx.log" 2>&1 || {
    cat "$E2E_TMP/mksfx.log"
    fail "mksfx could not make $SFX"
  }
}

expect_resources() {
  local got
  got=$(resources "$1" 2>&1)
  [ "$got" = "$2" ] || {
    fail "pefile reads other resources from $1"
    diff -u --label expected --label actual <(printf '%s\n' "$2") <(printf '%s\n' "$got")
  }
}

e2e_case "SETUP.EXE: asInvoker, the default icon and version texts"
build SETUP.EXE
expect_resources "$SFX" "asInvoker
icons 16 32 48
FileDescription=SETUP (self-extracting archive)
FileVersion=1.0.0.0
OriginalFilename=SETUP.EXE
ProductName=SETUP
ProductVersion=1.0.0.0"
# Started with a standard user's token, it runs with that token and shows its info text.
run_driver --limited -- "$SFX" -info <<'EOF'
window
elevation
version FileVersion ProductName OriginalFilename CompanyName
press OK
exit
EOF
expect_output "box: caption=$CAPTION
text=$INFO
buttons=OK
default=OK
icon=none
elevated=no
version: FileVersion=1.0.0.0
version: ProductName=SETUP
version: OriginalFilename=SETUP.EXE
version: CompanyName absent
exit=0"

e2e_case "SETUP.EXE: an unattended run by a standard user"
out=$(make_test_dir setup-out)
run_driver --limited -- "$SFX" -AUTO "$(winpath "$out")" <<'EOF'
exit
EOF
expect_output "exit=0"
diff -r "$CONTENT" "$out" || fail "the files unpacked into $out differ from $CONTENT"

e2e_case "--admin, --icon and --version-info change exactly their parts"
"$PEFILE_PYTHON" - "$E2E_TMP/two.ico" <<'PY'
import struct, sys
# Two sizes, 24 and 64 pixels, 32-bit colour: a square of one colour each.
images = []
for size, colour in ((24, b"\x40\x80\xc0\xff"), (64, b"\xc0\x40\x40\xff")):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    mask = b"\0" * ((size + 31) // 32 * 4 * size)
    images.append((size, header + colour * size * size + mask))
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, image in images:
    out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
    offset += len(image)
open(sys.argv[1], "wb").write(out + b"".join(image for _, image in images))
PY
build tools.exe --admin --icon "$E2E_TMP/two.ico" --version-info FileVersion=2.4.1 \
  --version-info "CompanyName=Sample Company" --version-info "ProductName=Sample Tools"
expect_resources "$SFX" "requireAdministrator
icons 24 64
CompanyName=Sample Company
FileDescription=tools (self-extracting archive)
FileVersion=2.4.1
OriginalFilename=tools.exe
ProductName=Sample Tools
ProductVersion=2.4.1"
run_driver -- "$SFX" -info <<'EOF'
window
version FileVersion ProductVersion CompanyName ProductName
press OK
exit
EOF
expect_output "box: caption=$CAPTION
text=$INFO
buttons=OK
default=OK
icon=none
version: FileVersion=2.4.1
version: ProductVersion=2.4.1
version: CompanyName=Sample Company
version: ProductName=Sample Tools
exit=0"

# Every disk of a set bears the program's name; the one started, on disk 1, has the manifest.
e2e_case "spanned set: disk 1's SETUP.EXE is asInvoker"
disks=$(make_test_dir disks)
mkdir -p "$E2E_TMP/large" && head -c 150000 /dev/urandom >"$E2E_TMP/large/data.bin"
"${MKSFX[@]}" --span 64k "$E2E_TMP/large" -o "$disks/SETUP.EXE" >"$E2E_TMP/mksfx.log" 2>&1 ||
  { cat "$E2E_TMP/mksfx.log"; fail "mksfx could not make the set"; }
[ "$(resources "$disks/SETUP.disk1/SETUP.EXE" 2>&1 | head -n 1)" = asInvoker ] ||
  fail "disk 1's SETUP.EXE has no asInvoker manifest"

e2e_finish
