#!/usr/bin/env bash
# Self-extractors made by mksfx from the ZIP files of several producers: the info text, the
# opening message in its three forms, the checks by which the stub refuses a damaged or
# unfinished image, the PE layout the builder leaves, and an unattended run that unpacks the
# archive as it was packed.
source "$(dirname "$0")/lib.sh"

PATCH_IMAGE="$(dirname "$0")/patch_image.py"
require_file "$SFX_STUB" "${MKSFX[0]}"
require_command python3 zip "$SFX_OBJDUMP"
e2e_start

CAPTION="Tarnix Self-Extractor"
CORRUPT="Tarnix Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error"
DAMAGED="Zip file is damaged, truncated, or has been changed since it was created.   If you downloaded this file, try downloading again."
INCOMPLETE='This is an incomplete self-extractor;\nplease re-create the file and try again.'
INFO="Sample files, made by the tests"
MESSAGE="Unpack the sample files now?"

# The lines the driver prints for a message box.
box() {
  printf 'box: caption=%s\ntext=%s\nbuttons=%s\ndefault=%s\nicon=%s\n' "$@"
}

# A folder with text (deflated) and random bytes (stored), in subfolders, and an empty file.
CONTENT="$(make_test_dir content)"
python3 - "$CONTENT" <<'EOF'
import os, random, sys
root = sys.argv[1]
os.makedirs(f"{root}/data/deeper")
random.seed(7)
files = {
    "readme.txt": "".join(f"line {n}: the sample files\r\n" for n in range(200)).encode(),
    "data/noise.bin": bytes(random.getrandbits(8) for _ in range(5000)),
    "data/empty.txt": b"",
    "data/deeper/note.txt": b"a short note\r\n",
}
for name, data in files.items():
    with open(f"{root}/{name}", "wb") as file:
        file.write(data)
EOF

# producer | how it writes the archive: $1 the content folder, $2 the ZIP file
zip_with_info_zip() { (cd "$1" && zip -q -r -X "$2" .); }
# To a file: sizes and CRCs in the local headers.
zip_with_zipfile() { python3 - "$1" >"$2" <<<"$ZIPFILE_WRITER"; }
# Into a pipe, as a program streaming its output does: data descriptors after every entry.
zip_with_zipfile_stream() { python3 - "$1" <<<"$ZIPFILE_WRITER" | cat >"$2"; }
ZIPFILE_WRITER='
import os, sys, zipfile
root = sys.argv[1]
with zipfile.ZipFile(sys.stdout.buffer, "w") as archive:
    for folder, subfolders, names in sorted(os.walk(root)):
        subfolders.sort()
        for name in sorted(names):
            path = os.path.join(folder, name)
            method = zipfile.ZIP_STORED if name.endswith(".bin") else zipfile.ZIP_DEFLATED
            archive.write(path, os.path.relpath(path, root), compress_type=method)
'

# build_sfx PRODUCER NAME [MKSFX OPTIONS...]: makes $E2E_TMP/PRODUCER-NAME.exe from the
# producer's archive and names it in SFX.
build_sfx() {
  local producer=$1 name=$2
  shift 2
  SFX="$E2E_TMP/$producer-$name.exe"
  "${MKSFX[@]}" "$@" "$E2E_TMP/$producer.zip" -o "$SFX" >"$E2E_TMP/mksfx.log" 2>&1 || {
    cat "$E2E_TMP/mksfx.log"
    fail "mksfx could not make $SFX"
  }
}

for producer in info-zip zipfile zipfile-stream; do
  "zip_with_${producer//-/_}" "$CONTENT" "$E2E_TMP/$producer.zip" || fail "$producer did not write its archive"

  # -info shows the info text in a box of its own, whatever the caption, and ends the program.
  # case | caption ("-": none) | info text (\n: a line break)
  while IFS='|' read -r name caption info; do
    e2e_case "$producer: -info, $name"
    options=(--info "$(printf '%b' "$info")")
    [ "$caption" = - ] || options+=(--caption "$caption")
    build_sfx "$producer" info "${options[@]}"
    run_driver -- "$SFX" -info <<'EOF'
window
press OK
exit
EOF
    expect_output "$(box "$CAPTION" "$info" OK OK none)
exit=0"
  done <<CASES
one line|-|$INFO
two lines, the caption is the message's only|Sample files|$INFO\nsecond line
CASES

  # The opening message: its caption, its buttons, and whether the main dialog follows.
  # case | caption ("-": none) | mksfx options | answer | buttons | default | dialog follows
  while IFS='|' read -r name caption flags answer buttons default follows; do
    e2e_case "$producer: opening message, $name"
    options=(--message "$MESSAGE")
    [ "$caption" = - ] || options+=(--caption "$caption")
    # shellcheck disable=SC2206 # the options column holds plain words
    [ "$flags" = - ] || options+=($flags)
    build_sfx "$producer" message "${options[@]}"
    if [ "$follows" = yes ]; then
      run_driver -- "$SFX" <<EOF
window
press $answer
window
press 2
exit
EOF
      expect_output_without '^control: ' "$(box "${caption/#-/$CAPTION}" "$MESSAGE" "$buttons" "$default" none)
dialog: caption=$CAPTION - $(basename "$SFX")
exit=0"
    else
      run_driver -- "$SFX" <<EOF
window
press $answer
exit
EOF
      # An unattended self-extractor says with its exit code that the run was declined.
      declined=0
      [[ $flags == *--auto* ]] && declined=3
      expect_output "$(box "${caption/#-/$CAPTION}" "$MESSAGE" "$buttons" "$default" none)
exit=$declined"
    fi
  done <<'CASES'
OK only, with a caption|Sample files|-|OK|OK|OK|yes
OK only, without a caption|-|-|OK|OK|OK|yes
Yes and No, answered Yes|Sample files|--message-yes-no|Yes|Yes,No|Yes|yes
Yes and No, answered No|-|--message-yes-no|No|Yes,No|Yes|no
OK and Cancel, answered OK|-|--message-ok-cancel|OK|OK,Cancel|OK|yes
OK and Cancel, answered Cancel|Sample files|--message-ok-cancel|Cancel|OK,Cancel|OK|no
shown before an unattended run, answered No|-|--message-yes-no --auto|No|Yes,No|Yes|no
CASES

  # One change to a finished image, and the box that refuses it (or the info text, when the
  # change escapes every check that comes before -info).
  # case | mksfx options | patch_image.py command | arguments | box (CORRUPT, DAMAGED, INCOMPLETE, INFO)
  while IFS='|' read -r name flags patch arguments expected; do
    e2e_case "$producer: $name"
    [ "$flags" = - ] && flags=
    [ "$arguments" = - ] && arguments=
    # shellcheck disable=SC2086 # the table's columns hold plain words
    build_sfx "$producer" damaged --info "$INFO" $flags
    # shellcheck disable=SC2086
    python3 "$PATCH_IMAGE" "$SFX" $patch || fail "could not patch $SFX"
    # shellcheck disable=SC2086
    run_driver -- "$SFX" $arguments <<'EOF'
window
press OK
exit
EOF
    case $expected in
      INFO) want=$(box "$CAPTION" "$INFO" OK OK none) ;;
      CORRUPT) want=$(box "$CAPTION" "$CORRUPT" OK OK error) ;;
      DAMAGED) want=$(box "$CAPTION" "$DAMAGED" OK OK error) ;;
      INCOMPLETE) want=$(box "$CAPTION" "$INCOMPLETE" OK OK error) ;;
    esac
    expect_output "$want
exit=0"
  done <<'CASES'
a byte of the info text|-|change header+6|-|CORRUPT
checksum field, PE headers left out of the check|--crc-after-headers|change pe+88|-info|INFO
checksum field, whole stub checked|-|change pe+88|-info|CORRUPT
first section's name, PE headers left out of the check|--crc-after-headers|change pe+248|-info|CORRUPT
entry point of the record|-|set entryPoint +1|-info|DAMAGED
end record offset one byte off|-|set endRecordStart +1|-|DAMAGED
end record offset past the end of the file|-|set endRecordStart 0x100000|-|DAMAGED
complete 0|-|set complete 0|-|INCOMPLETE
complete 0 still answers -info|-|set complete 0|-info|INFO
CASES

  # The builder leaves a valid PE whose last section holds the settings texts and the archive.
  e2e_case "$producer: PE layout"
  build_sfx "$producer" plain --info "$INFO"
  if sections=$("$SFX_OBJDUMP" -h "$SFX" 2>&1); then
    last=$(awk '$1 ~ /^[0-9]+$/ { name = $2; getline; flags = $0 } END { print name ":" flags }' <<<"$sections" |
      sed 's/: */:/')
    [ "$last" = "_tarnix_:CONTENTS, ALLOC, LOAD, CODE, DATA" ] ||
      fail "objdump shows the last section as '$last'"
  else
    fail "objdump cannot read $SFX: $sections"
  fi
  characteristics=$(python3 "$PATCH_IMAGE" "$SFX" last-section)
  [ "$characteristics" = "_tarnix_ 0xE2000040" ] ||
    fail "the last section is '$characteristics', expected _tarnix_ 0xE2000040"
  run_driver -- "$SFX" -info <<'EOF'
window
press OK
exit
EOF
  expect_output "$(box "$CAPTION" "$INFO" OK OK none)
exit=0"

  # Unattended, the self-extractor unpacks every file as it was packed and ends by itself.
  e2e_case "$producer: unattended run"
  out=$(make_test_dir "$producer-out")
  run_driver -- "$SFX" -AUTO "$(winpath "$out")" <<'EOF'
exit
EOF
  expect_output "exit=0"
  diff -r "$CONTENT" "$out" || fail "the files unpacked into $out differ from $CONTENT"
done

e2e_finish
