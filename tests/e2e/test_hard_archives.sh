#!/usr/bin/env bash
# Archives at the edge of the rules, unpacked unattended by the real stub: a valid Deflate stream
# whose last bit is the last bit of the input, and an entry named after a DOS device, which would
# open the device instead of a file.
source "$(dirname "$0")/lib.sh"

require_file "$SFX_STUB" "${MKSFX[0]}"
require_command python3
e2e_start

CAPTION="Tarnix Self-Extractor"

# build_sfx NAME ZIP_OR_FOLDER: makes $E2E_TMP/NAME.exe and names it in SFX.
build_sfx() {
  SFX="$E2E_TMP/$1.exe"
  "${MKSFX[@]}" "$2" -o "$SFX" >"$E2E_TMP/mksfx.log" 2>&1 || {
    cat "$E2E_TMP/mksfx.log"
    fail "mksfx could not make $SFX"
  }
}

# run_auto OUT: runs SFX unattended into OUT.
run_auto() {
  run_driver --cmdline "\"setup.exe\" -AUTO $(winpath "$1")" -- "$SFX" <<'EOF'
exit
EOF
}

e2e_case "a stream that ends on the last bit of its input"
# One dynamic block: literal codes of 2 to 10 bits, a 1-bit end-of-block code that is the very
# last bit of the stream. zlib decodes it to the text below.
python3 - "$E2E_TMP/last-bit.zip" <<'PY'
import struct, sys, zlib
stream = bytes.fromhex("05c0818d244910c4305b15593d7bfffe1b40b47bdfefefdf7fff6fdb36")
data = zlib.decompress(stream, -15)
assert data == b"abcdefghijbbbbbbb"
name = b"last-bit.txt"
fields = struct.pack("<HHHHHIIIHH", 20, 0, 8, 0x6C2F, 0x5A8C, zlib.crc32(data), len(stream),
                     len(data), len(name), 0)
local = b"PK\3\4" + fields + name + stream
central = b"PK\1\2" + struct.pack("<H", 20) + fields + struct.pack("<HHHII", 0, 0, 0, 0, 0) + name
end = b"PK\5\6" + struct.pack("<HHHHIIH", 0, 0, 1, 1, len(central), len(local), 0)
open(sys.argv[1], "wb").write(local + central + end)
PY
build_sfx last-bit "$E2E_TMP/last-bit.zip"
OUT="$(make_test_dir out-last-bit)"
run_auto "$OUT"
expect_output "exit=0"
expect_file "$OUT/last-bit.txt" "abcdefghijbbbbbbb"

e2e_case "an entry named after a device is refused before anything is created"
# mksfx refuses such a name, so the image is built with a harmless one of the same length and
# renamed inside: the self-check covers the stub, not the archive.
CONTENT="$(make_test_dir content)"
printf 'x' >"$CONTENT/nut.txt"
build_sfx device "$CONTENT"
python3 - "$SFX" <<'PY'
import sys
path = sys.argv[1]
image = open(path, "rb").read()
assert image.count(b"nut.txt") == 2   # the local header and the central directory
open(path, "wb").write(image.replace(b"nut.txt", b"nul.txt"))
PY
OUT="$(make_test_dir out-device)"
run_driver --cmdline "\"setup.exe\" -AUTO $(winpath "$OUT")" -- "$SFX" <<'EOF'
window Unsafe file name
press OK
exit
EOF
expect_status 0
expect_line "text=Unsafe file name in Zip: \"nul.txt\" - unzip operation cancelled."
expect_line "icon=error"
[ -z "$(ls -A "$OUT")" ] || fail "the run created something: $(ls -A "$OUT")"

e2e_finish
