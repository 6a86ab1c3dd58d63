#!/usr/bin/env bash
# Self-extractors of encrypted ZIP files: the password dialog that the Unzip command shows,
# OK on an empty field and Cancel, the right and a wrong password, the password kept for a
# second Unzip of the same dialog, and that no password shows up in what the stub writes or
# shows.
source "$(dirname "$0")/lib.sh"

require_file "$SFX_STUB" "${MKSFX[0]}"
require_command python3 zip 7zz
e2e_start

PASSWORD="s3cret-Key"
# A password of 300 characters, of which the dialog takes the first 254.
LONG_PASSWORD=$(printf 'k%.0s' {1..254})
LONG_TYPED="$LONG_PASSWORD$(printf 'x%.0s' {1..46})"
CAPTION="Tarnix Self-Extractor"
PROMPT='This self-extracting Zip file is password protected.\n\nPlease type the &password:'

# What the driver prints for a message box.
box() {
  printf 'box: caption=%s\ntext=%s\nbuttons=%s\ndefault=%s\nicon=%s\n' "$CAPTION" "$@"
}

# The main dialog of EXE_NAME as far as these tests look at it (lines of other controls are
# left out by SKIPPED): STATUS of the status line; Unzip and Close as before the first Unzip
# ("first") or after it ("later"), when Close is the default button; the overwrite checkbox.
SKIPPED='^control: id=(10[13-6]|11[1-5]|201) '
main_dialog() {
  local exe=$1 when=$2 overwrite=$3 status=$4 unzip=visible,enabled close=visible,enabled
  if [ "$when" = first ]; then unzip+=,default; else close+=,default; fi
  printf 'dialog: caption=%s - %s\n' "$CAPTION" "$exe"
  printf 'control: id=102 class=Button state=visible,enabled,%s text=&Overwrite files without prompting\n' "$overwrite"
  printf 'control: id=1 class=Button state=%s text=&Unzip\n' "$unzip"
  printf 'control: id=2 class=Button state=%s text=&Close\n' "$close"
  printf 'control: id=109 class=Static state=visible,enabled text=%s\n' "$status"
}

# The password dialog with an empty field; FOCUS names what has the focus (field or OK).
password_dialog() {
  local field=visible,enabled ok=visible,enabled,default
  if [ "$1" = field ]; then field+=,focused; else ok+=,focused; fi
  printf 'dialog: caption=%s - Password\n' "$CAPTION"
  printf 'control: id=401 class=Static state=visible,enabled text=%s\n' "$PROMPT"
  printf 'control: id=402 class=Edit state=%s text=\n' "$field"
  printf 'control: id=1 class=Button state=%s text=OK\n' "$ok"
  printf 'control: id=2 class=Button state=visible,enabled text=Cancel\n'
}

# The driver types passwords in its script; nothing it printed, and nothing the program wrote
# to its output streams, may contain one of them.
expect_no_password() {
  local password
  for password; do
    if grep -qF -- "$password" <<<"$DRIVER_OUTPUT" || grep -qF -- "$password" "$E2E_TMP/driver.err"; then
      fail "a password appears in what the program showed or wrote: $DRIVER_COMMAND"
    fi
  done
}

# The names of a ZIP file's entries in file order, each followed by ":encrypted" or ":plain".
entries_in_file_order() {
  python3 - "$1" <<'EOF'
import sys, zipfile
entries = sorted(zipfile.ZipFile(sys.argv[1]).infolist(), key=lambda entry: entry.header_offset)
print(" ".join(f"{e.filename}:{'encrypted' if e.flag_bits & 1 else 'plain'}" for e in entries))
EOF
}

# A wrong password that the entry's check byte rejects. The check is one byte, so about one
# wrong password in 256 passes it, and the test would then be about damaged data instead.
rejected_password() {
  python3 - "$1" "$2" <<'EOF'
import sys, zipfile
archive, name = sys.argv[1:]
for n in range(1000):
    candidate = f"wrong-{n}"
    try:
        zipfile.ZipFile(archive).open(name, pwd=candidate.encode()).close()
    except RuntimeError:
        print(candidate)
        break
EOF
}

# build_sfx NAME [MKSFX OPTIONS...]: makes $E2E_TMP/NAME.exe from $E2E_TMP/NAME.zip and names
# it in SFX.
build_sfx() {
  local name=$1
  shift
  SFX="$E2E_TMP/$name.exe"
  "${MKSFX[@]}" "$@" "$E2E_TMP/$name.zip" -o "$SFX" >"$E2E_TMP/mksfx.log" 2>&1 || {
    cat "$E2E_TMP/mksfx.log"
    fail "mksfx could not make $SFX"
  }
}

# No file and no folder in a folder the run should not have touched.
expect_empty_folder() {
  [ -z "$(find "$1" -mindepth 1 -print -quit)" ] || fail "the run wrote into $1: $(find "$1" -mindepth 1)"
}

# --- the archives ------------------------------------------------------------------------

# Text (deflated), random bytes (stored) and an empty file: every entry encrypted, the folder
# entry apart.
CONTENT="$(make_test_dir content)"
python3 - "$CONTENT" <<'EOF'
import os, random, sys
root = sys.argv[1]
os.makedirs(f"{root}/data")
random.seed(11)
files = {
    "readme.txt": "".join(f"line {n} of the protected sample\r\n" for n in range(150)).encode(),
    "data/noise.bin": bytes(random.getrandbits(8) for _ in range(3000)),
    "data/empty.txt": b"",
}
for name, data in files.items():
    with open(f"{root}/{name}", "wb") as file:
        file.write(data)
EOF
# Info-ZIP marks its encrypted entries with data descriptors and checks the password against
# the entry's time; 7-Zip writes none and checks it against the CRC.
(cd "$CONTENT" && zip -q -r -X -P "$PASSWORD" "$E2E_TMP/info-zip.zip" .) || fail "zip did not write its archive"
(cd "$CONTENT" && 7zz a -bd -tzip -mem=ZipCrypto -p"$PASSWORD" "$E2E_TMP/7-zip.zip" . >/dev/null) ||
  fail "7zz did not write its archive"
# A second Unzip asks again only when the last entry is encrypted.
[[ $(entries_in_file_order "$E2E_TMP/info-zip.zip") == *:encrypted ]] ||
  fail "the last entry of info-zip.zip is not encrypted"

# One encrypted entry between two plain ones: the last entry of the file is not encrypted.
MIXED="$(make_test_dir mixed)"
printf 'first, in the clear\r\n' >"$MIXED/first.txt"
printf 'locked away\r\n' >"$MIXED/locked.txt"
printf 'last, in the clear\r\n' >"$MIXED/last.txt"
(cd "$MIXED" && zip -q -X "$E2E_TMP/mixed.zip" first.txt && zip -q -X -P "$PASSWORD" "$E2E_TMP/mixed.zip" locked.txt &&
  zip -q -X "$E2E_TMP/mixed.zip" last.txt) || fail "zip did not write the mixed archive"
order=$(entries_in_file_order "$E2E_TMP/mixed.zip")
[ "$order" = "first.txt:plain locked.txt:encrypted last.txt:plain" ] || fail "the mixed archive holds $order"
WRONG=$(rejected_password "$E2E_TMP/mixed.zip" locked.txt)
[ -n "$WRONG" ] || fail "no wrong password is rejected by the check byte of locked.txt"

LONG="$(make_test_dir long)"
printf 'behind a long password\r\n' >"$LONG/long.txt"
(cd "$LONG" && 7zz a -bd -tzip -mem=ZipCrypto -p"$LONG_PASSWORD" "$E2E_TMP/long.zip" . >/dev/null) ||
  fail "7zz did not write the archive with the long password"

# --- the cases ---------------------------------------------------------------------------

e2e_case "the dialog, OK on an empty field, Cancel"
build_sfx info-zip
out=$(make_test_dir out-cancel)
# The field masks what is typed: it answers EM_GETPASSWORDCHAR (0xD2) with the character it
# shows instead, '*' (42). OK is clicked with a sent BM_CLICK (0xF5), not pressed: a posted
# click could still wait in the queue when show asks, and show would see the dialog before OK.
run_driver -- "$SFX" <<EOF
window
settext 106 $(winpath "$out")
press Unzip
window Password
send 402 0xD2
send 1 0xF5
show
press Cancel
gone
show
press Close
exit
EOF
expect_output_without "$SKIPPED" "$(main_dialog info-zip.exe first unchecked "")
$(password_dialog field)
result=42
result=0
$(password_dialog OK)
$(main_dialog info-zip.exe later unchecked "")
exit=0"
expect_empty_folder "$out"

# The right password: every entry, stored, deflated and empty, as it was packed.
# archive | files counted
while IFS='|' read -r name count; do
  e2e_case "$name: the right password"
  build_sfx "$name"
  out=$(make_test_dir "out-$name")
  result="$count file(s) unzipped successfully"
  run_driver -- "$SFX" <<EOF
window
settext 106 $(winpath "$out")
press Unzip
window Password
settext 402 $PASSWORD
press OK
window
press OK
show
press Close
exit
EOF
  expect_output_without "$SKIPPED" "$(main_dialog "$name.exe" first unchecked "")
$(password_dialog field)
$(box "$result" OK OK none)
$(main_dialog "$name.exe" later unchecked "$result")
exit=0"
  expect_no_password "$PASSWORD"
  diff -r "$CONTENT" "$out" || fail "the files unpacked into $out differ from $CONTENT"
done <<'CASES'
info-zip|3
7-zip|3
CASES

# A wrong password ends the run at the encrypted entry, before its file is created, and the
# abandoned run ends the program; the plain entry before it stays.
e2e_case "a wrong password"
build_sfx mixed
out=$(make_test_dir out-wrong)
run_driver -- "$SFX" <<EOF
window
settext 106 $(winpath "$out")
press Unzip
window Password
settext 402 $WRONG
press OK
window
press OK
exit
EOF
expect_output_without "$SKIPPED" "$(main_dialog mixed.exe first unchecked "")
$(password_dialog field)
$(box "Incorrect password specified" OK OK error)
exit=0"
expect_no_password "$WRONG"
cmp "$MIXED/first.txt" "$out/first.txt" || fail "first.txt was not unpacked before the encrypted entry"
[ ! -e "$out/locked.txt" ] || fail "the encrypted entry's file was created with a wrong password"
[ ! -e "$out/last.txt" ] || fail "the run went on after the wrong password"

# Without the ask-password flag nothing asks, and the first encrypted entry ends the run.
e2e_case "no password asked for"
build_sfx info-zip --no-ask-password
out=$(make_test_dir out-unasked)
run_driver -- "$SFX" <<EOF
window
settext 106 $(winpath "$out")
press Unzip
window
press OK
exit
EOF
expect_output_without "$SKIPPED" "$(main_dialog info-zip.exe first unchecked "")
$(box "No password specified" OK OK error)
exit=0"
[ -z "$(find "$out" -type f -print -quit)" ] || fail "files were unpacked without a password: $(find "$out" -type f)"

# The field gives at most 254 characters; the archive's password is the first 254 typed.
e2e_case "300 characters typed, 254 taken"
build_sfx long
out=$(make_test_dir out-long)
run_driver -- "$SFX" <<EOF
window
settext 106 $(winpath "$out")
press Unzip
window Password
settext 402 $LONG_TYPED
press OK
window
press OK
press Close
exit
EOF
expect_output_without "$SKIPPED" "$(main_dialog long.exe first unchecked "")
$(password_dialog field)
$(box "1 file(s) unzipped successfully" OK OK none)
exit=0"
expect_no_password "$LONG_PASSWORD"
diff -r "$LONG" "$out" || fail "the file unpacked into $out differs from $LONG"

# A second Unzip of the same dialog asks again exactly when the archive's last entry is
# encrypted, and otherwise decrypts with the password typed for the first. Between the runs
# the test removes the encrypted entry's file and spoils another, so that both runs must
# write; the second run overwrites without asking.
# archive | source folder | file to remove | file to spoil | count | asks again
while IFS='|' read -r name source removed spoiled count asks; do
  e2e_case "$name: a second Unzip"
  build_sfx "$name"
  out=$(make_test_dir "out-again-$name")
  result="$count file(s) unzipped successfully"
  if [ "$asks" = yes ]; then
    second_password=$(printf 'window Password\nsettext 402 %s\npress OK' "$PASSWORD")
    asked=$(password_dialog field)$'\n'
  else
    second_password=""
    asked=""
  fi
  start_driver -- "$SFX" <<EOF
window
settext 106 $(winpath "$out")
press Unzip
window Password
settext 402 $PASSWORD
press OK
window
press OK
pause between
show
press 102
press Unzip
$second_password
window
press OK
show
press Close
exit
EOF
  if wait_for_pause between; then
    rm -f "$out/$removed"
    printf 'spoiled' >"$out/$spoiled"
    resume_driver between
  fi
  finish_driver
  expect_output_without "$SKIPPED" "$(main_dialog "$name.exe" first unchecked "")
$(password_dialog field)
$(box "$result" OK OK none)
$(main_dialog "$name.exe" later unchecked "$result")
$asked$(box "$result" OK OK none)
$(main_dialog "$name.exe" later checked "$result")
exit=0"
  expect_no_password "$PASSWORD"
  diff -r "$source" "$out" || fail "the files unpacked into $out differ from $source"
done <<CASES
info-zip|$CONTENT|readme.txt|data/noise.bin|3|yes
mixed|$MIXED|locked.txt|first.txt|3|no
CASES

# Nothing the stub wrote holds a password, in its contents or its name.
e2e_case "no password in the unpacked files"
for password in "$PASSWORD" "$WRONG" "$LONG_PASSWORD"; do
  if grep -rlF -- "$password" "$E2E_TMP"/out-*; then
    fail "an unpacked file holds a password"
  fi
  if find "$E2E_TMP"/out-* | grep -F -- "$password"; then
    fail "an unpacked name holds a password"
  fi
done

e2e_finish
