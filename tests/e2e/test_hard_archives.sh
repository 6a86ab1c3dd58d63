#!/usr/bin/env bash
# Archives at the edge of the rules, unpacked unattended by the real stub: a valid Deflate stream
# whose last bit is the last bit of the input, and names the builder refuses, in images made by
# hand: an entry named after a DOS device, which would open the device instead of a file, a name
# that a NUL cuts short, and a name Windows cannot create.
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

# refuse_build INPUT MESSAGE: mksfx refuses INPUT with MESSAGE among its words, writing nothing.
refuse_build() {
  local refused="$E2E_TMP/refused.exe"
  if "${MKSFX[@]}" "$1" -o "$refused" >"$E2E_TMP/mksfx.log" 2>&1; then
    fail "mksfx built $1"
  elif ! grep -qF -- "$2" "$E2E_TMP/mksfx.log"; then
    cat "$E2E_TMP/mksfx.log"
    fail "mksfx did not say: $2"
  fi
  [ ! -e "$refused" ] || fail "mksfx left $refused behind"
}

# rename_entry FROM TO: renames the entry FROM of SFX to TO, of the same length (Python escapes
# such as \x00 allowed), in its local header and its central directory. The builder refuses
# such names, and the self-check covers the stub, not the archive.
rename_entry() {
  python3 - "$SFX" "$1" "$2" <<'PY'
import codecs, sys
path, old, new = sys.argv[1], *(codecs.escape_decode(name)[0] for name in sys.argv[2:])
assert len(old) == len(new)
image = open(path, "rb").read()
assert image.count(old) == 2, image.count(old)
open(path, "wb").write(image.replace(old, new))
PY
}

# zip_with_hidden ZIP NAME: a ZIP of a stored entry NAME (Python escapes allowed) whose data is
# the local header and data of hidden.txt, then after.txt. Cut at its NUL, "d/<NUL>x" is a
# folder entry whose data is never skipped, so hidden.txt would be extracted without having met
# the name rules.
zip_with_hidden() {
  python3 - "$1" "$2" <<'PY'
import codecs, struct, sys, zlib
def local(name, data):
    fields = struct.pack("<HHHHHIIIHH", 20, 0, 0, 0x6C2F, 0x5A8C, zlib.crc32(data), len(data),
                         len(data), len(name), 0)
    return fields, b"PK\3\4" + fields + name + data
entries = [(codecs.escape_decode(sys.argv[2])[0], local(b"hidden.txt", b"hidden")[1]),
           (b"after.txt", b"after")]
body = central = b""
for name, data in entries:
    fields, record = local(name, data)
    central += (b"PK\1\2" + struct.pack("<H", 20) + fields
                + struct.pack("<HHHII", 0, 0, 0, 0, len(body)) + name)
    body += record
end = b"PK\5\6" + struct.pack("<HHHHIIH", 0, 0, 2, 2, len(central), len(body), 0)
open(sys.argv[1], "wb").write(body + central + end)
PY
}

# expect_nothing_created OUT
expect_nothing_created() {
  [ -z "$(ls -A "$1")" ] || fail "the run created something: $(ls -A "$1")"
}

# refused_by_stub OUT WINDOW TEXT: runs SFX unattended into OUT, expects the box that holds
# WINDOW with the line TEXT, closes it, and expects OUT to stay empty.
refused_by_stub() {
  local out=$1
  run_driver --cmdline "\"setup.exe\" -AUTO $(winpath "$out")" -- "$SFX" <<EOF
window $2
press OK
exit
EOF
  expect_status 0
  expect_line "text=$3"
  expect_nothing_created "$out"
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
CONTENT="$(make_test_dir content)"
printf 'x' >"$CONTENT/nut.txt"
build_sfx device "$CONTENT"
rename_entry nut.txt nul.txt
refused_by_stub "$(make_test_dir out-device)" "Unsafe file name" \
  "Unsafe file name in Zip: \"nul.txt\" - unzip operation cancelled."
expect_line "icon=error"

e2e_case "a name that a NUL cuts short is refused by mksfx and by the stub"
zip_with_hidden "$E2E_TMP/nul.zip" 'd/\x00x'
refuse_build "$E2E_TMP/nul.zip" "entry 'd/\x00x': the name holds a NUL byte"
zip_with_hidden "$E2E_TMP/cut.zip" 'd/Qx'
build_sfx cut "$E2E_TMP/cut.zip"
rename_entry 'd/Qx' 'd/\x00x'
refused_by_stub "$(make_test_dir out-cut)" "Unsafe file name" \
  "Unsafe file name in Zip: \"d/\" - unzip operation cancelled."
expect_line "exit=1"

e2e_case "a name Windows cannot create is refused by mksfx, and the stub creates nothing"
CONTENT="$(make_test_dir content-what)"
printf 'x' >"$CONTENT/what?.txt"
refuse_build "$CONTENT" "entry 'what?.txt': the name holds '?'"
mv "$CONTENT/what?.txt" "$CONTENT/whatQ.txt"
build_sfx what "$CONTENT"
rename_entry 'whatQ.txt' 'what?.txt'
OUT="$(make_test_dir out-what)"
refused_by_stub "$OUT" "Can't create" "Can't create output file: $(winpath "$OUT")\\what?.txt"
expect_line "exit=1"

e2e_finish
