#!/usr/bin/env bash
# Runs started from the dialog as a user would meet them: the overwrite question with its three
# answers, an unattended run into a folder with blanks, and a damaged entry that ends the run.
source "$(dirname "$0")/lib.sh"

require_file "$SFX_STUB" "${MKSFX[0]}"
require_command python3
e2e_start

CAPTION="Tarnix Self-Extractor"
CONTENT="$(make_test_dir content)"
mkdir -p "$CONTENT/sub"
printf 'alpha\n' >"$CONTENT/a.txt"
printf 'beta\n' >"$CONTENT/sub/b.txt"
SFX="$E2E_TMP/setup.exe"
"${MKSFX[@]}" "$CONTENT" -o "$SFX" >"$E2E_TMP/mksfx.log" 2>&1 || { cat "$E2E_TMP/mksfx.log"; fail "mksfx failed"; }

e2e_case "existing files: No keeps one, Yes replaces the other, Cancel ends the next run"
OUT="$(make_test_dir out-overwrite)"
mkdir -p "$OUT/sub"
printf 'changed\n' >"$OUT/a.txt"
printf 'changed\n' >"$OUT/sub/b.txt"
run_driver -- "$SFX" <<END
window
settext 106 $(winpath "$OUT")
press Unzip
window already exists
press No
window already exists
press Yes
window unzipped successfully
press OK
show $CAPTION - setup.exe
press Unzip
window already exists
press Cancel
exit
END
expect_output_without '^(control|dialog):' "box: caption=$CAPTION
text=File $(winpath "$OUT")\\a.txt already exists.  Overwrite file?
buttons=Yes,No,Cancel
default=Yes
icon=none
box: caption=$CAPTION
text=File $(winpath "$OUT")\\sub\\b.txt already exists.  Overwrite file?
buttons=Yes,No,Cancel
default=Yes
icon=none
box: caption=$CAPTION
text=1 file(s) unzipped successfully
buttons=OK
default=OK
icon=none
box: caption=$CAPTION
text=File $(winpath "$OUT")\\a.txt already exists.  Overwrite file?
buttons=Yes,No,Cancel
default=Yes
icon=none
exit=0"
[ "$(cat "$OUT/a.txt")" = changed ] || fail "No replaced a.txt"
[ "$(cat "$OUT/sub/b.txt")" = beta ] || fail "Yes did not replace sub/b.txt"

e2e_case "-AUTO with a quoted folder with blanks extracts there and closes without a result box"
OUT="$(make_test_dir "out auto")/folder with blanks"
run_driver --cmdline "\"setup.exe\" -AUTO \"$(winpath "$OUT")\" more" -- "$SFX" <<'END'
exit
END
expect_output_without '^(control|dialog):' "exit=0"
diff -r "$CONTENT" "$OUT" >/dev/null || fail "the unattended run did not extract into the folder with blanks"

e2e_case "a damaged entry shows message 30 and the dialog ends"
DAMAGED="$E2E_TMP/damaged.exe"
python3 - "$SFX" "$DAMAGED" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
# The entries are stored (they do not shrink): change the first byte of a.txt's data.
at = data.index(b"alpha\n")
data[at] ^= 0x20
open(sys.argv[2], "wb").write(data)
PY
OUT="$(make_test_dir out-damaged)"
run_driver -- "$DAMAGED" <<END
window
settext 106 $(winpath "$OUT")
press Unzip
window Bad CRC
press OK
exit
END
expect_line "text=ZIP damaged: file $(winpath "$OUT")\\a.txt: Bad CRC $(python3 -c 'import zlib;print("%08x" % zlib.crc32(b"Alpha\n"))') (should be $(python3 -c 'import zlib;print("%08x" % zlib.crc32(b"alpha\n"))')).  Possible cause: file transfer error."
expect_line "icon=error"
expect_line "exit=0"

e2e_finish
