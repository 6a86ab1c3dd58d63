#!/usr/bin/env bash
# Installer mode: a self-extractor made with --run starts its program after a complete run only,
# in the folder it extracted into, and an unattended one ends with the program's exit code. The
# program is the setup probe, which records what it was given (README.md).
source "$(dirname "$0")/lib.sh"

PATCH_IMAGE="$(dirname "$0")/patch_image.py"
require_file "$SFX_STUB" "${MKSFX[0]}" "$SFX_SETUP_PROBE"
require_command python3
e2e_start

CONTENT="$(make_test_dir content)"
printf 'alpha\n' >"$CONTENT/a.txt"
cp "$SFX_SETUP_PROBE" "$CONTENT/setup.exe"
RECORD="$E2E_TMP/probe.txt"
export SETUP_PROBE_OUT
SETUP_PROBE_OUT=$(winpath "$RECORD")

# make_sfx NAME [MKSFX OPTIONS...]: $E2E_TMP/NAME.exe from the content.
make_sfx() {
  local name=$1
  shift
  "${MKSFX[@]}" "$@" "$CONTENT" -o "$E2E_TMP/$name.exe" >"$E2E_TMP/mksfx.log" 2>&1 ||
    { cat "$E2E_TMP/mksfx.log"; fail "mksfx could not make $name.exe"; }
}

make_sfx run --overwrite --run "setup.exe --exit 42 first second"
make_sfx run0 --overwrite --run "setup.exe --exit 0"
make_sfx ask --run "setup.exe" --message "Install now?" --message-yes-no
make_sfx missing --overwrite --run "nothere.exe /x"
make_sfx vars --overwrite --run "setup.exe" --default-folder '%TEMP%\sfx-e2e-default'
make_sfx temp --run "setup.exe --child 1500 --exit 5" --temp
make_sfx held --run "setup.exe --child 3000" --temp
make_sfx plain --overwrite
cp "$E2E_TMP/run.exe" "$E2E_TMP/crc.exe"
python3 - "$E2E_TMP/crc.exe" <<'PY' || fail "could not damage an entry"
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[data.index(b"alpha\n")] ^= 0x20
open(sys.argv[1], "wb").write(data)
PY

# The probe's record of the last run, "" when it did not run.
record() { [ -f "$RECORD" ] && tr -d '\r' <"$RECORD"; }
recorded() { record | sed -n "s/^$1: //p" | head -1; }
expect_probe_ran() { [ -n "$(record)" ] || fail "the program did not run"; }
expect_probe_idle() { [ -z "$(record)" ] || fail "the program ran: $(record)"; }

# case | image | options (OUT: the target) | driver script | exit code | program runs
while IFS='|' read -r name image options script code runs; do
  e2e_case "$name"
  rm -f "$RECORD"
  out=$(make_test_dir "out-$image")
  [ "$image" = ask ] && printf 'old\n' >"$out/a.txt"
  read -r -a arguments <<<"${options//OUT/$(winpath "$out")}"
  run_driver -- "$E2E_TMP/$image.exe" "${arguments[@]}" \
    <<<"$(tr ';' '\n' <<<"${script//OUT/$(winpath "$out")}")"
  expect_status 0
  expect_line "exit=$code"
  if [ "$runs" = yes ]; then
    expect_probe_ran
    [ "$(recorded folder)" = "$(winpath "$out")" ] || fail "the program ran in $(recorded folder)"
    [ "$(recorded TARNIX_SFX_FOLDER)" = "$(winpath "$out")" ] ||
      fail "TARNIX_SFX_FOLDER is $(recorded TARNIX_SFX_FOLDER)"
    [ "$(recorded TARNIX_SFX_PATH)" = "$(winpath "$E2E_TMP/$image.exe")" ] ||
      fail "TARNIX_SFX_PATH is $(recorded TARNIX_SFX_PATH)"
    # The program starts once the dialog has gone, unattended or after a person's Unzip.
    [ "$(recorded 'parent windows')" = 0 ] ||
      fail "the self-extractor had $(recorded 'parent windows') window(s) open as the program started"
  else
    expect_probe_idle
  fi
done <<'CASES'
-AUTO runs the program and ends with its code|run|-AUTO OUT|exit|42|yes
-AUTO and a program ending with 0|run0|-AUTO OUT|exit|0|yes
an Unzip by a person runs the program once the dialog has closed|run||window;settext 106 OUT;press Unzip;exit|0|yes
the user's abort in the middle of the run|run||window;settext 106 OUT;press Unzip;click 2;window;press Yes;exit|0|no
a damaged entry|crc|-AUTO OUT|window Bad CRC;press OK;exit|1|no
Cancel at the overwrite question|ask|-AUTO OUT|window Install;press Yes;window already exists;press Cancel;exit|1|no
No at the opening question|ask|-AUTO OUT|window Install;press No;exit|3|no
an image without --run|plain|-AUTO OUT|exit|0|no
CASES
e2e_case "the program's arguments reach it"
rm -f "$RECORD"
out=$(make_test_dir out-arguments)
run_driver -- "$E2E_TMP/run.exe" -AUTO "$(winpath "$out")" <<<"exit"
expect_line "exit=42"
grep -q -- "setup.exe\"\{0,1\} --exit 42 first second$" <<<"$(recorded command)" ||
  fail "the command line was: $(recorded command)"

e2e_case "a program that cannot be started gives 4 and its message"
out=$(make_test_dir out-missing)
run_driver -- "$E2E_TMP/missing.exe" -AUTO "$(winpath "$out")" <<<"window running command
press OK
exit"
expect_line "text=Error 2 running command nothere.exe /x"
expect_line "exit=4"

# The Windows path of a folder of the prefix, for the host.
hostpath() {
  local path=${1//\\//}
  printf '%s/drive_c%s\n' "$WINEPREFIX" "${path#[Cc]:}"
}

e2e_case "%TEMP% in the default folder and in the -AUTO folder expands"
for way in default auto; do
  rm -f "$RECORD"
  if [ $way = default ]; then
    run_driver -- "$E2E_TMP/vars.exe" -AUTO <<<"exit"
  else
    run_driver -- "$E2E_TMP/run0.exe" -AUTO '%TEMP%\sfx-e2e-auto' <<<"exit"
  fi
  expect_line "exit=0"
  folder=$(recorded folder)
  case $folder in
    *%*|"") fail "the $way folder was not expanded: '$folder'" ;;
    [Cc]:*\\sfx-e2e-$way) [ -f "$(hostpath "$folder")/a.txt" ] || fail "no a.txt in $folder" ;;
    *) fail "the $way folder is $folder" ;;
  esac
done

e2e_case "an unset variable in the -AUTO folder is refused as an unusable folder"
rm -f "$RECORD"
run_driver --env 'SFX_E2E_UNSET=' -- "$E2E_TMP/run0.exe" -AUTO '%SFX_E2E_UNSET%\sfx-e2e-unset' <<'END'
window unsupported
press OK
show Unzip to
press Close
exit
END
expect_line 'text=The selected folder contains unsupported\ncharacters, please choose a different folder.'
expect_line "exit=1"
expect_probe_idle

e2e_case "temporary mode waits for the program's child and leaves no folder behind"
rm -f "$RECORD"
run_driver -- "$E2E_TMP/temp.exe" <<<"exit"
expect_line "exit=5"
folder=$(recorded folder)
case $folder in
  [Cc]:*\\tnx????????) ;;
  *) fail "the program ran in $folder, not a folder of the self-extractor's own" ;;
esac
grep -qx "child: held.tmp closed" <<<"$(record)" || fail "the child had not ended: $(record)"
[ ! -e "$(hostpath "$folder")" ] || fail "the temporary folder $folder is still there"

e2e_case "a file still held after the retries leaves the folder, and the run says so with 5"
# Another process, outside the job the self-extractor waits on, holds a.txt for 12 s: longer
# than the removal's retries. It watches a TEMP of the test's own.
rm -f "$RECORD"
held_temp=$(make_test_dir held-temp)
SETUP_PROBE_GRAB=$(winpath "$held_temp") without_lock timeout -k 5 "$E2E_RUN_LIMIT" "$WINE_LOADER" \
  "$SFX_SETUP_PROBE" --grab 12000 </dev/null >>"$E2E_TMP/wine.log" 2>&1 &
grabber=$!
run_driver --env "TEMP=$(winpath "$held_temp")" --env "TMP=$(winpath "$held_temp")" \
  -- "$E2E_TMP/held.exe" <<<"exit"
expect_line "exit=5"
grep -qx "grab: a.txt held" <<<"$(record)" || fail "nothing held a.txt: $(record)"
[ -f "$held_temp"/tnx*/a.txt ] || fail "the folder went, though a.txt was held: $(ls -A "$held_temp")"
[ ! -e "$held_temp"/tnx*/setup.exe ] || fail "setup.exe, which nothing held, was left"
wait "$grabber"

e2e_finish
