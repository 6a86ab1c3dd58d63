#!/usr/bin/env bash
# Names in several scripts in one image, created by the real stub through the wide calls: the
# builder stores those that Windows-1252 cannot hold as UTF-8 (with --unicode-names, every
# name that is not ASCII), and every name comes out exactly as packed under a Wine locale whose
# ANSI code page is 1252 and under one whose page is 932.
# A target path of 600 characters is created through its \\?\ form, and a name marked as
# UTF-8 that is not UTF-8 is refused before anything is created. Wine turns the names Windows
# created into the host's UTF-8, so a diff of the trees compares them.
source "$(dirname "$0")/lib.sh"

require_file "$SFX_STUB" "${MKSFX[0]}"
require_command python3 localedef
export LC_ALL=C.UTF-8
e2e_start

CONTENT="$(make_test_dir content)"
mkdir -p "$CONTENT/日本語" "$CONTENT/Ελληνικά" "$CONTENT/😀 emoji"
printf 'ja\n' >"$CONTENT/日本語/説明書.txt"
printf 'el\n' >"$CONTENT/Ελληνικά/αρχείο.txt"
printf 'ru\n' >"$CONTENT/Привет мир.txt"
printf 'emoji\n' >"$CONTENT/😀 emoji/🎉.txt"
printf 'latin\n' >"$CONTENT/Café.txt"
# Café is stored in Windows-1252 in the first image, which only a system of that page reads
# right, and as UTF-8 in the second.
for image in names:--codepage=1252 unicode:--unicode-names; do
  "${MKSFX[@]}" "${image#*:}" "$CONTENT" -o "$E2E_TMP/${image%%:*}.exe" >"$E2E_TMP/mksfx.log" 2>&1 ||
    { cat "$E2E_TMP/mksfx.log"; fail "mksfx failed"; }
done

# Unpacks $1 unattended into the folder $2 and compares the tree with $3.
unpacks_into() {
  run_driver -- "$1" -AUTO "$(winpath "$2")" <<'SCRIPT'
exit
SCRIPT
  expect_output "exit=0"
  diff -r "$3" "$2" || fail "the names unpacked into $2 differ"
}

# The same into a new folder named $2.
unpacks_as() {
  unpacks_into "$1" "$(make_test_dir "$2")" "$3"
}

e2e_case "Japanese, Greek, Cyrillic and emoji names where the ANSI code page is 1252"
unpacks_as "$E2E_TMP/names.exe" out-1252 "$CONTENT"

e2e_case "the overwrite question and the status line name a Unicode file as packed"
# Both files are there already, so each has its question; the status line names the file written
# last. The driver reads the windows' texts in UTF-16 and prints them in UTF-8.
ASK="$(make_test_dir ask-content)"
printf 'one\n' >"$ASK/1-説明書.txt"
printf 'two\n' >"$ASK/2-Ελληνικά.txt"
"${MKSFX[@]}" "$ASK" -o "$E2E_TMP/ask.exe" >"$E2E_TMP/mksfx.log" 2>&1 || { cat "$E2E_TMP/mksfx.log"; fail "mksfx failed"; }
OUT="$(make_test_dir out-ask)"
cp "$ASK"/* "$OUT"
run_driver -- "$E2E_TMP/ask.exe" <<END
window
settext 106 $(winpath "$OUT")
press Unzip
window 1-説明書.txt
press Yes
window 2-Ελληνικά.txt
show Unzip to
show 2-Ελληνικά.txt
press Yes
window
press OK
press Close
exit
END
expect_line "text=File $(winpath "$OUT")\\1-説明書.txt already exists.  Overwrite file?"
expect_line "text=File $(winpath "$OUT")\\2-Ελληνικά.txt already exists.  Overwrite file?"
expect_line "control: id=109 class=Static state=visible,enabled text=Unzipping 1-説明書.txt"
expect_line "text=2 file(s) unzipped successfully"

e2e_case "the same image where the ANSI code page is 932"
mkdir -p "$E2E_TMP/locale"
if localedef -i ja_JP -f UTF-8 "$E2E_TMP/locale/ja_JP.UTF-8" >"$E2E_TMP/localedef.log" 2>&1 ||
  [ -d "$E2E_TMP/locale/ja_JP.UTF-8" ]; then
  # bash complains that it cannot load the locale (it read LOCPATH when it started); Wine can.
  export LOCPATH="$E2E_TMP/locale" LC_ALL=ja_JP.UTF-8 2>/dev/null
  unpacks_as "$E2E_TMP/unicode.exe" out-932 "$CONTENT"
  export LC_ALL=C.UTF-8
  unset LOCPATH
else
  cat "$E2E_TMP/localedef.log"
  fail "localedef could not make the ja_JP.UTF-8 locale (Debian package locales)"
fi

e2e_case "a target path of 600 characters"
# The folder field takes 260 characters; the name fills the rest, in components of at most 120.
LONG="$(make_test_dir long)"
DEEP="$LONG/$(printf 'f%.0s' {1..60})/$(printf 'g%.0s' {1..60})"
while [ ${#DEEP} -lt 200 ]; do DEEP="$DEEP/$(printf 'h%.0s' {1..20})"; done
LONG_CONTENT="$(make_test_dir long-content)"
NAME="$(printf 'a%.0s' {1..90})/$(printf 'b%.0s' {1..60})/$(printf 'c%.0s' {1..120})"
NAME="$NAME/$(printf 'd%.0s' {1..120})/Ωμέγα $(printf 'e%.0s' {1..30}).txt"
mkdir -p "$(dirname "$LONG_CONTENT/$NAME")"
printf 'deep\n' >"$LONG_CONTENT/$NAME"
"${MKSFX[@]}" "$LONG_CONTENT" -o "$E2E_TMP/long.exe" >"$E2E_TMP/mksfx.log" 2>&1 || { cat "$E2E_TMP/mksfx.log"; fail "mksfx failed"; }
TARGET="$(winpath "$DEEP")\\$NAME"
e2e_log "the target path has ${#TARGET} characters"
[ ${#TARGET} -ge 600 ] || fail "the target path is only ${#TARGET} characters long"
mkdir -p "$DEEP"
unpacks_into "$E2E_TMP/long.exe" "$DEEP" "$LONG_CONTENT"

e2e_case "a name marked as UTF-8 that is not UTF-8 is refused, and nothing is created"
BAD="$(make_test_dir bad-content)"
printf 'bad\n' >"$BAD/bad é.txt"
"${MKSFX[@]}" --unicode-names "$BAD" -o "$E2E_TMP/bad.exe" >"$E2E_TMP/mksfx.log" 2>&1 || { cat "$E2E_TMP/mksfx.log"; fail "mksfx failed"; }
# "é" is C3 A9; C3 28 is a lead byte without its continuation. The stub checks its own bytes,
# not the archive's, so a changed name is read as it is.
python3 - "$E2E_TMP/bad.exe" <<'PYTHON'
import sys
data = open(sys.argv[1], "rb").read()
assert data.count(b"bad \xc3\xa9.txt") == 2, "the name is not stored as UTF-8"
open(sys.argv[1], "wb").write(data.replace(b"bad \xc3\xa9.txt", b"bad \xc3(.txt"))
PYTHON
OUT="$(make_test_dir bad-out)"
run_driver -- "$E2E_TMP/bad.exe" -AUTO "$(winpath "$OUT")" <<'SCRIPT'
window Unsafe file name
press OK
exit
SCRIPT
# The box shows the stored bytes as ANSI text: the lead byte is no UTF-8 character here.
LC_ALL=C grep -q '^text=Unsafe file name in Zip: "bad .*(.txt" - unzip operation cancelled\.$' <<<"$DRIVER_OUTPUT" ||
  fail "expected the unsafe-name message"
[ -z "$(ls -A "$OUT")" ] || fail "something was created for the refused name: $(ls -A "$OUT")"

e2e_finish
