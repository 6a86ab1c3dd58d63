#!/usr/bin/env bash
# A self-extractor whose archive spans two floppy disks in drive A:, started as A:\SETUP.EXE
# for an unattended run: the prompt for the next disk where disk 1's file ends (inside an
# entry's data, at a refill's edge, between two records), the disk files named .EXE or .ZIP,
# Cancel at the prompt, and the question about a drive whose label names no disk of the set;
# then sets made by mksfx --span over three floppies, both namings, with and without a
# password, and No at the overwrite question for an entry that crosses two disk changes.
source "$(dirname "$0")/lib.sh"

PATCH_IMAGE="$(dirname "$0")/patch_image.py"
require_file "$SFX_STUB" "${MKSFX[0]}"
require_command python3
e2e_start

CAPTION="Tarnix Self-Extractor"
SFX_SPANNED=0x1000
SFX_SPANNED_EXE=0x8000
LABEL1="PKBACK# 001"
LABEL2="PKBACK# 002"

box() {
  printf 'box: caption=%s\ntext=%s\nbuttons=%s\ndefault=%s\nicon=%s\n' "$CAPTION" "$@"
}

# The two questions about the disk in the drive.
insert_box() {
  box "Please insert disk $1 in drive A:." OK,Cancel OK none
}
label_box() {
  box "The disk in the drive appears to be\nmissing or has an incorrect label.\nInsert disk number $1." \
    Abort,Retry,Ignore Abort question
}

# --- the archive and its self-extractors ----------------------------------------------------

# Deflated text of several input pieces, stored random bytes, and a short text after them.
CONTENT="$(make_test_dir content)"
python3 - "$CONTENT" "$E2E_TMP/set.zip" <<'EOF'
import os, random, sys, zipfile
root, archive = sys.argv[1:]
random.seed(5)
words = ["disk", "label", "drive", "entry", "refill", "record", "archive", "floppy"]
files = [
    ("docs/first.txt", zipfile.ZIP_DEFLATED,
     "".join(f"{n} {' '.join(random.choices(words, k=8))}\r\n" for n in range(900)).encode()),
    ("data/middle.bin", zipfile.ZIP_STORED, bytes(random.getrandbits(8) for _ in range(6000))),
    ("last.txt", zipfile.ZIP_DEFLATED, b"the end of the set\r\n"),
]
with zipfile.ZipFile(archive, "w") as zip_file:
    for name, method, data in files:
        os.makedirs(os.path.dirname(f"{root}/{name}"), exist_ok=True)
        with open(f"{root}/{name}", "wb") as file:
            file.write(data)
        zip_file.writestr(zipfile.ZipInfo(name, (2024, 5, 1, 12, 0, 0)), data, compress_type=method)
EOF
"${MKSFX[@]}" "$E2E_TMP/set.zip" -o "$E2E_TMP/whole.exe" >"$E2E_TMP/mksfx.log" 2>&1 || {
  cat "$E2E_TMP/mksfx.log"
  fail "mksfx could not make the self-extractor"
}
FLAGS=$(python3 "$PATCH_IMAGE" "$E2E_TMP/whole.exe" get flags)
ZIP_START=$(python3 "$PATCH_IMAGE" "$E2E_TMP/whole.exe" get zipStart)
for naming in exe zip; do
  cp "$E2E_TMP/whole.exe" "$E2E_TMP/$naming.exe"
  flags=$((FLAGS | SFX_SPANNED))
  [ "$naming" = exe ] && flags=$((flags | SFX_SPANNED_EXE))
  python3 "$PATCH_IMAGE" "$E2E_TMP/$naming.exe" set flags "$flags" || fail "could not set the flags of $naming.exe"
done

# The file offset of an entry's local header, or of its data plus BYTES ("half": half its
# compressed size).
offset_in_image() {
  python3 - "$E2E_TMP/whole.exe" "$@" <<'EOF'
import struct, sys, zipfile
image, name, part, extra = sys.argv[1:]
entry = zipfile.ZipFile(image).getinfo(name)
if part == "header":
    print(entry.header_offset)
else:
    with open(image, "rb") as file:
        file.seek(entry.header_offset + 26)
        name_length, extra_length = struct.unpack("<HH", file.read(4))
    data = entry.header_offset + 30 + name_length + extra_length
    print(data + (entry.compress_size // 2 if extra == "half" else int(extra)))
EOF
}

# make_set NAME NAMING CUT: disk folders $E2E_TMP/NAME/disk1 and disk2 holding the set cut at
# the file offset CUT. With .EXE naming each disk holds SETUP.EXE: the image before CUT, then
# the rest. With .ZIP naming disk 1 holds the self-extractor without its archive as SETUP.EXE
# and the archive up to CUT as SETUP.ZIP; disk 2 the rest as SETUP.ZIP. Disk 2 is labelled.
make_set() {
  local name=$1 naming=$2 cut=$3 folder
  folder=$(make_test_dir "$name")
  DISK1="$folder/disk1"
  DISK2="$folder/disk2"
  mkdir -p "$DISK1" "$DISK2"
  if [ "$naming" = exe ]; then
    python3 "$PATCH_IMAGE" "$E2E_TMP/exe.exe" split "$cut" "$DISK1/SETUP.EXE" "$DISK2/SETUP.EXE"
  else
    python3 "$PATCH_IMAGE" "$E2E_TMP/zip.exe" split zip+0 "$DISK1/SETUP.EXE" "$folder/archive" &&
      head -c $((cut - ZIP_START)) "$folder/archive" >"$DISK1/SETUP.ZIP" &&
      tail -c +$((cut - ZIP_START + 1)) "$folder/archive" >"$DISK2/SETUP.ZIP"
  fi || fail "could not cut the set $name"
  label_disk "$DISK2" "$LABEL2"
}

# The unattended run of A:\SETUP.EXE into a new folder OUT, with the script from standard input.
run_from_drive_a() {
  OUT=$(make_test_dir "out-$1")
  run_driver -- 'A:\SETUP.EXE' -AUTO "$(winpath "$OUT")"
}

expect_content() {
  diff -r "$CONTENT" "$OUT" >/dev/null || fail "the files unpacked into $OUT differ from $CONTENT"
}

# --- the cases -------------------------------------------------------------------------------

# Disk 1's file ends; the drive still holds disk 1, so the run asks for disk 2, which the
# script inserts before it answers OK.
# case | naming | entry | where in it | bytes after that
while IFS='|' read -r name naming entry part bytes; do
  e2e_case "$name"
  make_set set "$naming" "$(offset_in_image "$entry" "$part" "$bytes")"
  insert_disk "$DISK1" "$LABEL1"
  run_from_drive_a set <<EOF
window insert disk
insert $DISK2
press OK
exit
EOF
  expect_output "$(insert_box 2)
exit=0"
  expect_content
done <<'CASES'
.EXE disks, cut inside deflated data|exe|docs/first.txt|data|half
.EXE disks, cut inside stored data, a refill comes up short|exe|data/middle.bin|data|3000
.EXE disks, cut at a refill's end, the next read gets nothing|exe|data/middle.bin|data|2048
.EXE disks, cut between two records|exe|last.txt|header|0
.ZIP disks, cut inside stored data|zip|data/middle.bin|data|3000
CASES

# Cancel ends the run: the files before the cut are whole, the one being written keeps what
# reached it, and nothing after it is written.
e2e_case "Cancel at the prompt for disk 2"
make_set cancel exe "$(offset_in_image data/middle.bin data 3000)"
insert_disk "$DISK1" "$LABEL1"
run_from_drive_a cancel <<EOF
window insert disk
press Cancel
exit
EOF
# The run is unattended, so its exit code says it was abandoned.
expect_output "$(insert_box 2)
exit=1"
cmp "$CONTENT/docs/first.txt" "$OUT/docs/first.txt" || fail "the file before the cut is not whole"
if [ -f "$OUT/data/middle.bin" ]; then
  size=$(stat -c %s "$OUT/data/middle.bin")
  if [ "$size" -ge 6000 ] || ! cmp -n "$size" "$CONTENT/data/middle.bin" "$OUT/data/middle.bin"; then
    fail "the file cut off by Cancel is not the start of the original ($size bytes)"
  fi
else
  fail "the file being written at the cut is missing"
fi
[ ! -e "$OUT/last.txt" ] || fail "the run went on after Cancel"

# A label that names no disk: start-up asks before it reads anything from the disk, and Abort
# ends the program there, before the dialog.
e2e_case "a label in lower case, Abort at start-up"
make_set abort exe "$(offset_in_image data/middle.bin data 3000)"
insert_disk "$DISK1" "pkback# 001"
run_from_drive_a abort <<'EOF'
window
press Abort
exit
EOF
# Unattended, and refused at start-up: its own disk could not be read.
expect_output "$(label_box 1)
exit=2"
[ -z "$(find "$OUT" -mindepth 1 -print -quit)" ] || fail "files were unpacked after Abort"

# Ignore takes an unlabelled disk for the one wanted, each time disk 1 is asked for: when the
# image is opened, when its settings are read, and when the run starts. Disk 2, labelled,
# passes on Retry. The main dialog comes up between the second question and the third.
e2e_case "no label, Ignore for disk 1, Retry with disk 2"
make_set ignore exe "$(offset_in_image data/middle.bin data 3000)"
insert_disk "$DISK1"
run_from_drive_a ignore <<EOF
window incorrect label
press Ignore
window incorrect label
press Ignore
window incorrect label
press Ignore
window incorrect label
insert $DISK2
press Retry
exit
EOF
expect_output "$(label_box 1)
$(label_box 1)
$(label_box 1)
$(label_box 2)
exit=0"
expect_content

# --- sets made by mksfx --span ------------------------------------------------------------

# A few MB over 1.44 MB floppies: big.bin runs from disk 1 over disk 2 onto disk 3.
SPAN_CONTENT="$(make_test_dir span-content)"
python3 - "$SPAN_CONTENT" <<'EOF'
import random, sys
random.seed(7)
root = sys.argv[1]
open(f"{root}/a.txt", "w").write("the first file\r\n" * 50)
open(f"{root}/big.bin", "wb").write(random.randbytes(3_000_000))
open(f"{root}/z.txt", "w").write("the last file\r\n")
EOF
SPAN_PASSWORD=floppy
printf '%s\n' "$SPAN_PASSWORD" >"$E2E_TMP/password.txt"

# build_set NAME OPTIONS...: the set in $E2E_TMP/NAME, disk k in ${SET_DISKS}k.
build_set() {
  local name=$1
  shift
  rm -rf "${E2E_TMP:?}/$name"
  "${MKSFX[@]}" --fast --span 1440k "$@" "$SPAN_CONTENT" -o "$E2E_TMP/$name/setup.exe" \
    >"$E2E_TMP/$name.log" 2>&1 || { cat "$E2E_TMP/$name.log"; fail "mksfx could not make the set $name"; }
  SET_DISKS="$E2E_TMP/$name/setup.disk"
  for k in 1 2 3; do
    [ "$(cat "${SET_DISKS}$k/.windows-label")" = "PKBACK# 00$k" ] ||
      fail "disk $k of $name is not labelled PKBACK# 00$k"
  done
  [ ! -e "${SET_DISKS}4" ] || fail "the set $name has more than three disks"
}

# The stub asks for disks 2 and 3 by number; each goes in with the label mksfx wrote.
# case | mksfx options | password typed
while IFS='|' read -r name options password; do
  e2e_case "mksfx --span: $name"
  # shellcheck disable=SC2086
  build_set "$name" $options
  insert_disk "${SET_DISKS}1" "PKBACK# 001"
  password_lines=""
  [ -n "$password" ] && password_lines="window Password
settext 402 $password
press OK"
  run_from_drive_a "$name" <<EOF
$password_lines
window insert disk
insert ${SET_DISKS}2
press OK
window insert disk
insert ${SET_DISKS}3
press OK
exit
EOF
  expect_output_without '^(control|dialog):' "$(insert_box 2)
$(insert_box 3)
exit=0"
  diff -r "$SPAN_CONTENT" "$OUT" >/dev/null || fail "the files unpacked from the set $name differ"
done <<CASES
.EXE on every disk||
.ZIP naming|--span-zip|
.EXE on every disk, with a password|--password-file $E2E_TMP/password.txt|$SPAN_PASSWORD
.ZIP naming, with a password|--span-zip --password-file $E2E_TMP/password.txt|$SPAN_PASSWORD
CASES

# No at the overwrite question for big.bin, whose data runs from disk 1 to disk 3: the skip
# goes on over the disks, nothing is written for it, and z.txt after it is unpacked.
e2e_case "mksfx --span: No for an entry across disks 1 to 3"
build_set skip
insert_disk "${SET_DISKS}1" "PKBACK# 001"
OUT=$(make_test_dir out-skip)
printf 'kept' >"$OUT/big.bin"
run_driver -- 'A:\SETUP.EXE' -AUTO "$(winpath "$OUT")" <<EOF
window already exists
press No
window insert disk
insert ${SET_DISKS}2
press OK
window insert disk
insert ${SET_DISKS}3
press OK
exit
EOF
expect_output "$(box "File $(winpath "$OUT")\\big.bin already exists.  Overwrite file?" Yes,No,Cancel Yes none)
$(insert_box 2)
$(insert_box 3)
exit=0"
[ "$(cat "$OUT/big.bin")" = kept ] || fail "big.bin was written after No"
cmp -s "$SPAN_CONTENT/a.txt" "$OUT/a.txt" && cmp -s "$SPAN_CONTENT/z.txt" "$OUT/z.txt" ||
  fail "the files around the skipped one were not unpacked whole"

e2e_finish
