#!/usr/bin/env bash
# The main dialog as a user meets it: its set-up, the Unzip command with its result, the
# checks on the folder field, Help and About, the title from the caption, the password
# dialog, the abort question during a run, the meter against the status line, and Run Tarnix.
source "$(dirname "$0")/lib.sh"

require_file "$SFX_STUB" "${MKSFX[0]}"
require_command python3
e2e_start

CAPTION="Tarnix Self-Extractor"

box() {
  printf 'box: caption=%s\ntext=%s\nbuttons=%s\ndefault=%s\nicon=%s\n' "$@"
}

# make_content FOLDER NAME=SIZE...: files of pseudo-random bytes, which do not compress.
make_content() {
  python3 - "$@" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(3)
for entry in sys.argv[2:]:
    name, size = entry.split("=")
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(bytes(random.getrandbits(8) for _ in range(int(size))))
PY
}

# build_sfx NAME CONTENT [MKSFX OPTIONS...]: makes $E2E_TMP/NAME and names it in SFX.
build_sfx() {
  local name=$1 content=$2
  shift 2
  SFX="$E2E_TMP/$name"
  "${MKSFX[@]}" "$@" "$content" -o "$SFX" >"$E2E_TMP/mksfx.log" 2>&1 || {
    cat "$E2E_TMP/mksfx.log"
    fail "mksfx could not make $SFX"
  }
}

# Small: the meter waits 500 ms before it shows. a.txt comes first and holds more than a
# third of the whole, so once it is written the meter never shows in that run.
SMALL="$(make_test_dir small)"
make_content "$SMALL" a.txt=1500 sub/b.txt=100
# Large: its end record lies past 512 KB, so the meter shows from the start of a run.
LARGE="$(make_test_dir large)"
make_content "$LARGE" big.bin=600000 small.txt=10

e2e_case "set-up, a completed run and its result"
build_sfx setup.exe "$SMALL"
OUT="$(make_test_dir out-setup)"
run_driver --env 'TMP=C:\TEMP\' -- "$SFX" <<END
window
settext 106 $(winpath "$OUT")
press Unzip
window
press OK
show
press Close
exit
END
expect_output_without '^control: id=(105|111|113|112|104|103) ' "dialog: caption=$CAPTION - setup.exe
control: id=101 class=Static state=visible,enabled text=To unzip all files in setup.exe to the specified folder press the Unzip button.
control: id=106 class=Edit state=visible,enabled,focused text=C:\\TEMP
control: id=115 class=Button state=visible,enabled text=&Browse...
control: id=102 class=Button state=visible,enabled,unchecked text=&Overwrite files without prompting
control: id=1 class=Button state=visible,enabled,default text=&Unzip
control: id=2 class=Button state=visible,enabled text=&Close
control: id=109 class=Static state=visible,enabled text=
control: id=201 class=Meter state=hidden,enabled text=
$(box "$CAPTION" "2 file(s) unzipped successfully" OK OK none)
dialog: caption=$CAPTION - setup.exe
control: id=101 class=Static state=visible,enabled text=To unzip all files in setup.exe to the specified folder press the Unzip button.
control: id=106 class=Edit state=visible,enabled,focused text=$(winpath "$OUT")
control: id=115 class=Button state=visible,enabled text=&Browse...
control: id=102 class=Button state=visible,enabled,unchecked text=&Overwrite files without prompting
control: id=1 class=Button state=visible,enabled text=&Unzip
control: id=2 class=Button state=visible,enabled,default text=&Close
control: id=109 class=Static state=visible,enabled text=2 file(s) unzipped successfully
control: id=201 class=Meter state=hidden,enabled text=
exit=0"
expect_line "control: id=111 class=Button state=hidden,enabled,unchecked text="
diff -r "$SMALL" "$OUT" >/dev/null || fail "the unzipped files differ from the packed ones"

# The introduction quotes a name of up to 24 characters; the title always the whole name.
# case | file name | name in the introduction
while IFS='|' read -r name file quoted; do
  e2e_case "$name"
  cp "$E2E_TMP/setup.exe" "$E2E_TMP/$file"
  run_driver -- "$E2E_TMP/$file" <<'END'
window
press Close
exit
END
  expect_line "dialog: caption=$CAPTION - $file"
  expect_line "control: id=101 class=Static state=visible,enabled text=To unzip all files in $quoted to the specified folder press the Unzip button."
done <<'CASES'
a name of 24 characters is quoted|abcdefghijklmnopqrst.exe|abcdefghijklmnopqrst.exe
a name of 25 characters is not|abcdefghijklmnopqrstu.exe|this self-extractor file
CASES

e2e_case "an empty folder field is refused, and Unzip can be pressed again"
run_driver -- "$E2E_TMP/setup.exe" <<'END'
window
settext 106
press Unzip
window
press OK
show
press Close
exit
END
expect_output_without '^control: |^dialog: ' "$(box "$CAPTION" "No folder specified." OK OK error)
exit=0"
expect_line "control: id=1 class=Button state=visible,enabled text=&Unzip"
expect_line "control: id=2 class=Button state=visible,enabled,default text=&Close"

e2e_case "a default folder with an unset variable is refused until the user types another, whose '%' are its own"
build_sfx unset.exe "$SMALL" --default-folder '%SFX_E2E_UNSET%\sfx-e2e'
OUT="$(make_test_dir out-percent)"
run_driver --env 'SFX_E2E_UNSET=' --env 'SFX_E2E_SET=C:\elsewhere' -- "$SFX" <<END
window
press Unzip
window unsupported
press OK
press Unzip
window unsupported
press OK
settext 106 $(winpath "$OUT")\%SFX_E2E_SET%
press Unzip
window
press OK
press Close
exit
END
expect_output_without '^control: |^dialog: ' "$(box "$CAPTION" 'The selected folder contains unsupported\ncharacters, please choose a different folder.' OK OK error)
$(box "$CAPTION" 'The selected folder contains unsupported\ncharacters, please choose a different folder.' OK OK error)
$(box "$CAPTION" '2 file(s) unzipped successfully' OK OK none)
exit=0"
[ -f "$OUT/%SFX_E2E_SET%/sub/b.txt" ] || fail "nothing was unzipped into the folder named %SFX_E2E_SET%"

e2e_case "Help names the file, About shows the information text"
run_driver -- "$E2E_TMP/setup.exe" <<'END'
window
press Help
window
press OK
press About
window
press OK
press Close
exit
END
expect_output_without '^control: |^dialog: ' "$(box "$CAPTION" 'To unzip all files in setup.exe press the "Unzip" button. Files will be unzipped to the folder specified in the "Unzip To Folder" field. This folder will be created if it does not exist.\n\nYou can also unzip this file with a standard zip utility like Tarnix or PKUNZIP.' OK OK none)
$(box "$CAPTION" 'Tarnix Self-Extractor\n\nA small self-extracting archive for 32-bit Windows.\nIt unzips the files packed into it to the folder you choose.' OK OK none)
exit=0"

# case | mksfx options | expected title
while IFS='|' read -r name options title; do
  e2e_case "$name"
  # shellcheck disable=SC2086 # the options column holds plain words
  build_sfx title.exe "$SMALL" $options
  run_driver -- "$SFX" <<'END'
window
press Close
exit
END
  expect_line "dialog: caption=$title"
done <<'CASES'
the title from the caption|--title-from-caption --caption Sample|Sample
the title from no caption|--title-from-caption|Setup
CASES

e2e_case "the folder . is the one that holds the self-extractor, and the box starts ticked"
build_sfx dot.exe "$SMALL" --default-folder . --overwrite
run_driver --cwd 'C:\' -- "$SFX" <<'END'
window
press Close
exit
END
expect_line "control: id=106 class=Edit state=visible,enabled,focused text=$(winpath "$E2E_TMP")"
expect_line "control: id=102 class=Button state=visible,enabled,checked text=&Overwrite files without prompting"

e2e_case "the password dialog: an empty OK stays, Cancel stops, a password lets the run go on"
build_sfx password.exe "$SMALL" --ask-password
OUT="$(make_test_dir out-password)"
PASSWORD_PROMPT="control: id=401 class=Static state=visible,enabled text=This self-extracting Zip file is password protected.\n\nPlease type the &password:"
# OK on the empty field is clicked with a sent BM_CLICK (0xF5): a posted click could still
# wait in the queue when show asks, and show would see the dialog before the click. After
# Cancel, gone waits for the dialog to close, or show could read the main dialog while the
# run's Unzip button is still disabled.
run_driver -- "$SFX" <<END
window
settext 106 $(winpath "$OUT")
press Unzip
window Password
send 1 0xF5
show
press Cancel
gone
show Unzip to
press Unzip
window Password
settext 402 secret
press OK
window
press OK
press Close
exit
END
expect_output_without '^control: id=(101|105|106|115|102|111|113|112|104|103|201) ' "dialog: caption=$CAPTION - password.exe
control: id=1 class=Button state=visible,enabled,default text=&Unzip
control: id=2 class=Button state=visible,enabled text=&Close
control: id=109 class=Static state=visible,enabled text=
dialog: caption=$CAPTION - Password
$PASSWORD_PROMPT
control: id=402 class=Edit state=visible,enabled,focused text=
control: id=1 class=Button state=visible,enabled,default text=OK
control: id=2 class=Button state=visible,enabled text=Cancel
result=0
dialog: caption=$CAPTION - Password
$PASSWORD_PROMPT
control: id=402 class=Edit state=visible,enabled text=
control: id=1 class=Button state=visible,enabled,default,focused text=OK
control: id=2 class=Button state=visible,enabled text=Cancel
dialog: caption=$CAPTION - password.exe
control: id=1 class=Button state=visible,enabled text=&Unzip
control: id=2 class=Button state=visible,enabled,default text=&Close
control: id=109 class=Static state=visible,enabled text=
dialog: caption=$CAPTION - Password
$PASSWORD_PROMPT
control: id=402 class=Edit state=visible,enabled,focused text=
control: id=1 class=Button state=visible,enabled,default text=OK
control: id=2 class=Button state=visible,enabled text=Cancel
$(box "$CAPTION" "2 file(s) unzipped successfully" OK OK none)
exit=0"
diff -r "$SMALL" "$OUT" >/dev/null || fail "the unzipped files differ from the packed ones"

# A click on the dialog during a run asks whether to abort: No lets the run finish, Yes ends
# the dialog. The click waits in the queue behind the button's and arrives during the run.
ABORT="$(box "$CAPTION" "Abort unzip operation?" Yes,No No question)"
e2e_case "the abort question answered No"
OUT="$(make_test_dir out-abort-no)"
run_driver -- "$E2E_TMP/setup.exe" <<END
window
settext 106 $(winpath "$OUT")
press Unzip
click 2
window
press No
window
press OK
press Close
exit
END
expect_output_without '^control: |^dialog: ' "$ABORT
$(box "$CAPTION" "2 file(s) unzipped successfully" OK OK none)
exit=0"

e2e_case "the abort question answered Yes"
OUT="$(make_test_dir out-abort-yes)"
run_driver -- "$E2E_TMP/setup.exe" <<END
window
settext 106 $(winpath "$OUT")
press Unzip
click 2
window
press Yes
exit
END
expect_output_without '^control: |^dialog: ' "$ABORT
exit=0"

# At an overwrite question the meter has not been shown in a small archive's run, and the
# status line names the file written last; a large archive's run shows the meter at once.
# case | content | the second file | the status line's state and text | the meter's state
while IFS='|' read -r name content second status meter; do
  e2e_case "$name"
  build_sfx meter.exe "${!content}"
  OUT="$(make_test_dir out-meter)"
  cp -r "${!content}/." "$OUT"
  run_driver -- "$SFX" <<END
window
settext 106 $(winpath "$OUT")
press Unzip
window
press Yes
window $second
show Unzip to
show $second
press Yes
window
press OK
press Close
exit
END
  expect_line "control: id=109 class=Static state=$status"
  expect_line "control: id=201 class=Meter state=$meter,enabled text="
  expect_line "text=2 file(s) unzipped successfully"
done <<'CASES'
a small archive's run names its file in the status line|SMALL|b.txt|visible,enabled text=Unzipping a.txt|hidden
a large archive's run shows the meter|LARGE|small.txt|hidden,enabled text=|visible
CASES

e2e_case "Run Tarnix without an archive manager says so, and the dialog stays"
run_driver -- "$E2E_TMP/setup.exe" <<'END'
window
press Run Tarnix
window
press OK
press Close
exit
END
expect_output_without '^control: |^dialog: ' "$(box "$CAPTION" 'Tarnix not found on your system.\n\nTarnix is an archive manager that opens, views, creates and tests Zip files. Once it is installed, Run Tarnix opens this file in it.' OK OK none)
exit=0"

# The program token of the registered command, then the self-extractor's path in quotes.
# case | registered command (RECORDER: the recorder's path)
RECORDER="$(winpath "$SFX_RECORDER")"
while IFS='|' read -r name command; do
  e2e_case "$name"
  register_archive_manager "${command/RECORDER/$RECORDER}"
  run_driver -- "$E2E_TMP/setup.exe" <<'END'
window
press Run Tarnix
exit
END
  expect_output_without '^control: |^dialog: ' "exit=0"
  wait_for_file "$RECORDER_LOG" && expect_file "$RECORDER_LOG" "$RECORDER \"$(winpath "$E2E_TMP/setup.exe")\""
done <<'CASES'
Run Tarnix replaces the arguments with the quoted path|RECORDER "%1" /more
Run Tarnix adds the quoted path to a command without arguments|RECORDER
CASES
unregister_archive_manager

e2e_finish
