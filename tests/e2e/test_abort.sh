#!/usr/bin/env bash
# The abort question in the middle of a long run: a click on the dialog well after the run has
# started, when the run looks at its message queue only now and then, must still bring up the
# question. Yes ends the run and the dialog, leaving fewer files than the archive holds; No lets
# the run finish.
source "$(dirname "$0")/lib.sh"

require_file "$SFX_STUB" "${MKSFX[0]}"
require_command python3
e2e_start

CAPTION="Tarnix Self-Extractor"
# Under Wine a run spends its time on each file it creates far more than on the bytes: 3000
# files of 4 KB (two output pieces each) take several seconds, from an archive of 12 MB.
FILES=3000
FILE_BYTES=4096
# The click comes once this file is out: hundreds of pieces after the run's first look at its
# queue, which always sees a click, and long before the last file.
CLICK_AFTER=f0200.bin
LAST=$(printf 'f%04d.bin' $((FILES - 1)))

# Random bytes do not compress, so the entries are stored (--fast spends less time finding that
# out); the names sort in the order of their numbers, which is the order of the run.
CONTENT="$(make_test_dir content)"
python3 - "$CONTENT" "$FILES" "$FILE_BYTES" <<'PY'
import os, sys
root, files, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for i in range(files):
    with open(os.path.join(root, "f%04d.bin" % i), "wb") as file:
        file.write(os.urandom(size))
PY
SFX="$E2E_TMP/long.exe"
"${MKSFX[@]}" --fast "$CONTENT" -o "$SFX" >"$E2E_TMP/mksfx.log" 2>&1 || { cat "$E2E_TMP/mksfx.log"; fail "mksfx failed"; }

ABORT="box: caption=$CAPTION
text=Abort unzip operation?
buttons=Yes,No
default=No
icon=question"

size_of() {
  stat -c %s "$1" 2>/dev/null || echo 0
}

# abort_mid_run OUT ANSWER SCRIPT: unzips into OUT, clicks on the dialog once CLICK_AFTER is
# written, answers the question and goes on with SCRIPT. The test looks at the output when the
# click has been posted: a run still going then proves that a missing question is the program's
# fault. A run already over says so and answers 1: the case then checks nothing more.
abort_mid_run() {
  local out=$1 answer=$2 rest=$3 late=0
  # The run lasts seconds, and many more on a loaded machine: every wait may be six times as long.
  local E2E_WAIT_MS=$((E2E_WAIT_MS * 6))
  start_driver -- "$SFX" <<END
window
settext 106 $(winpath "$out")
press Unzip
pause started
click 2
pause clicked
window
press $answer
$rest
END
  wait_for_pause started && wait_for_file "$out/$CLICK_AFTER"
  resume_driver started
  wait_for_pause clicked && [ "$(size_of "$out/$LAST")" -ge "$FILE_BYTES" ] && late=1
  resume_driver clicked
  finish_driver
  if [ "$late" = 1 ]; then
    fail "the run was over before the click came, so it shows nothing: make the archive larger"
    return 1
  fi
  grep -qxF -- "text=Abort unzip operation?" <<<"$DRIVER_OUTPUT" ||
    fail "a click on the dialog in the middle of the run did not bring up the abort question"
}

# What an aborted run leaves: fewer files than the archive holds, each the packed file or, for
# the one being written, its beginning.
expect_cut_short() {
  local out=$1 count bad
  read -r count bad < <(python3 - "$out" "$CONTENT" <<'PY'
import os, sys
out, content = sys.argv[1], sys.argv[2]
names = sorted(os.listdir(out))
bad = [name for name in names
       if not open(os.path.join(content, name), "rb").read().startswith(
           open(os.path.join(out, name), "rb").read())]
print(len(names), " ".join(bad))
PY
  )
  [ -n "$count" ] || { fail "could not compare the files the run left with the packed ones"; return; }
  e2e_log "files written before the abort: $count of $FILES"
  [ -z "$bad" ] || fail "these files hold other bytes than the beginning of the packed ones: $bad"
  [ "$count" -lt "$FILES" ] || fail "the run went on to the end after Yes: $count files written"
}

e2e_case "a click in the middle of a run, answered Yes, ends the run and the dialog"
OUT="$(make_test_dir out-yes)"
if abort_mid_run "$OUT" Yes exit; then
  # The dialog shows "Unzip Aborted" and ends in the same moment: only its end can be seen.
  expect_output_without '^control: |^dialog: ' "$ABORT
exit=0"
  expect_cut_short "$OUT"
fi
rm -rf "$OUT"

e2e_case "a click in the middle of a run, answered No, lets the run finish"
OUT="$(make_test_dir out-no)"
if abort_mid_run "$OUT" No "window
press OK
press Close
exit"; then
  expect_output_without '^control: |^dialog: ' "$ABORT
box: caption=$CAPTION
text=$FILES file(s) unzipped successfully
buttons=OK
default=OK
icon=none
exit=0"
  diff -r "$CONTENT" "$OUT" >/dev/null || fail "the unzipped files differ from the packed ones"
fi
rm -rf "$OUT"

e2e_finish
