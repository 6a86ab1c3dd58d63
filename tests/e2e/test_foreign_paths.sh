#!/usr/bin/env bash
# Paths that the ANSI code page cannot spell go from the system to the file calls unchanged.
# Windows-1252 (the page of this Wine locale) has no "Ł" and gives "L" for it by best fit, and
# gives "..\" for the fullwidth "．．＼", so a path that passes through an ANSI call names
# another file. Each case names a folder holding "Ł" (a target, a default folder from a
# variable, the image's own folder, TEMP), a folder of 255 characters, or a program whose name
# starts with a dot, and checks that exactly that folder is filled and the program runs there;
# a temporary folder must be removed whole, and its removal must stay inside it. The setup
# probe records its folder and variables in UTF-8, and the driver hands its arguments on in
# UTF-16, so neither changes a name on the way.
source "$(dirname "$0")/lib.sh"

require_file "$SFX_STUB" "${MKSFX[0]}" "$SFX_SETUP_PROBE"
require_command python3
export LC_ALL=C.UTF-8
e2e_start

RECORD="$E2E_TMP/probe.txt"
export SETUP_PROBE_OUT
SETUP_PROBE_OUT=$(winpath "$RECORD")
# Every image runs the probe with this exit code, which reaches the driver only when the
# program ran after a complete extraction.
RUN="--exit 7"

CONTENT="$(make_test_dir content)"
printf 'alpha\n' >"$CONTENT/a.txt"
cp "$SFX_SETUP_PROBE" "$CONTENT/setup.exe"
cp "$SFX_SETUP_PROBE" "$CONTENT/.hidden.exe"

# make_sfx NAME INPUT [MKSFX OPTIONS...]: $E2E_TMP/NAME.exe from a folder or a ZIP file.
make_sfx() {
  local name=$1 input=$2
  shift 2
  "${MKSFX[@]}" "$@" "$input" -o "$E2E_TMP/$name.exe" >"$E2E_TMP/mksfx.log" 2>&1 ||
    { cat "$E2E_TMP/mksfx.log"; fail "mksfx could not make $name.exe"; }
}

# The probe's record of the last run, and one of its fields.
record() { [ -f "$RECORD" ] && tr -d '\r' <"$RECORD"; }
recorded() { record | sed -n "s/^$1: //p" | head -1; }
# Whether the program ran; when it did not, that is one failure, not one for each field.
program_ran() { [ -n "$(record)" ] || { fail "the program did not run"; return 1; }; }

# The host folder that a look-alike of FOLDER would be, with "Ł" given as the ANSI code page
# gives it; nothing may be created there.
expect_no_lookalike() {
  local lookalike=${1//Ł/L}
  [ "$lookalike" = "$1" ] || [ ! -e "$lookalike" ] ||
    fail "$(winpath "$lookalike") was created in place of $(winpath "$1")"
}

# The folder of exactly 255 characters, as Windows names it: nested folders under $E2E_TMP.
LONG255=$(python3 - "$E2E_TMP" "$(winpath "$E2E_TMP")" <<'PY'
import sys
host, windows = sys.argv[1], sys.argv[2]
room = 255 - len(windows)
parts = []
while room > 0:
    length = room - 1 if room <= 61 else 60
    if room - (length + 1) == 1:   # a lone separator cannot end the path
        length -= 1
    parts.append("d" * length)
    room -= length + 1
print(host + "/" + "/".join(parts))
PY
)
mkdir -p "$LONG255"
[ "$(winpath "$LONG255" | tr -d '\n' | wc -m)" -eq 255 ] ||
  fail "the long folder $(winpath "$LONG255") is not 255 characters long"

make_sfx run "$CONTENT" --run "setup.exe $RUN"
make_sfx vars "$CONTENT" --run "setup.exe $RUN" --default-folder '%ROOT%\Widget'
make_sfx dot "$CONTENT" --run "./setup.exe /quiet $RUN"
make_sfx hidden "$CONTENT" --run ".hidden.exe $RUN"
DOWNLOADS="$E2E_TMP/users/Łukasz/Downloads"
mkdir -p "$DOWNLOADS" "$E2E_TMP/Łroot"
cp "$E2E_TMP/run.exe" "$DOWNLOADS/run.exe"

# case | image | -AUTO folder (none: the image's default) | ROOT | folder the files land in |
# how the recorded command line ends
while IFS='|' read -r name image auto root folder ending; do
  e2e_case "$name"
  rm -f "$RECORD"
  arguments=(-AUTO)
  [ -n "$auto" ] && arguments+=("$(winpath "$auto")")
  options=()
  [ -n "$root" ] && options+=(--env "ROOT=$(winpath "$root")")
  run_driver "${options[@]}" -- "$image" "${arguments[@]}" <<<"exit"
  expect_status 0
  expect_line "exit=7"
  [ -f "$folder/a.txt" ] || fail "nothing was extracted into $(winpath "$folder")"
  expect_no_lookalike "$folder"
  program_ran || continue
  for field in folder TARNIX_SFX_FOLDER; do
    [ "$(recorded $field)" = "$(winpath "$folder")" ] ||
      fail "the program's $field is '$(recorded $field)', not $(winpath "$folder")"
  done
  [ "$(recorded TARNIX_SFX_PATH)" = "$(winpath "$image")" ] ||
    fail "TARNIX_SFX_PATH is '$(recorded TARNIX_SFX_PATH)', not $(winpath "$image")"
  [[ $(recorded command) == *"$ending" ]] || fail "the program's command line is '$(recorded command)'"
done <<CASES
-AUTO into a folder with Ł|$E2E_TMP/run.exe|$E2E_TMP/Łtarget||$E2E_TMP/Łtarget|$RUN
a default folder from a variable that holds Ł|$E2E_TMP/vars.exe||$E2E_TMP/Łroot|$E2E_TMP/Łroot/Widget|$RUN
an image started from a folder with Ł|$DOWNLOADS/run.exe|$E2E_TMP/out-downloads||$E2E_TMP/out-downloads|$RUN
the program in a -AUTO folder of 255 characters|$E2E_TMP/run.exe|$LONG255||$LONG255|$RUN
the program given as ./setup.exe with arguments|$E2E_TMP/dot.exe|$E2E_TMP/out-dot||$E2E_TMP/out-dot|/quiet $RUN
a program whose name starts with a dot|$E2E_TMP/hidden.exe|$E2E_TMP/out-hidden||$E2E_TMP/out-hidden|$RUN
CASES

# Temporary mode under a TEMP of the test's own, which must be empty again after the run.
JAPANESE="$(make_test_dir content-ja)"
printf 'ja\n' >"$JAPANESE/説明書.txt"
cp "$SFX_SETUP_PROBE" "$JAPANESE/setup.exe"
# About 560 characters below the temporary folder, itself about 70 long: 600 and more in all.
DEEP="$(make_test_dir content-long)"
NAME="$(printf 'p%.0s' {1..100})/$(printf 'q%.0s' {1..100})/$(printf 'r%.0s' {1..100})"
NAME="$NAME/$(printf 's%.0s' {1..100})/$(printf 't%.0s' {1..100})/$(printf 'u%.0s' {1..50}).txt"
mkdir -p "$(dirname "$DEEP/$NAME")"
printf 'deep\n' >"$DEEP/$NAME"
cp "$SFX_SETUP_PROBE" "$DEEP/setup.exe"
make_sfx temp "$CONTENT" --temp --run "setup.exe $RUN"
make_sfx temp-ja "$JAPANESE" --temp --run "setup.exe $RUN"
make_sfx temp-long "$DEEP" --temp --run "setup.exe $RUN"
DEEPEST="$(winpath "$E2E_TMP/temp-long")\\tnx00000000\\${NAME//\//\\}"
[ ${#DEEPEST} -ge 600 ] || fail "the deepest path in the temporary folder has only ${#DEEPEST} characters"

# case | image | TEMP and TMP
while IFS='|' read -r name image temp; do
  e2e_case "$name"
  rm -f "$RECORD"
  rm -rf "$temp" && mkdir -p "$temp"
  run_driver --env "TEMP=$(winpath "$temp")" --env "TMP=$(winpath "$temp")" -- "$image" <<<"exit"
  expect_status 0
  expect_line "exit=7"
  [ -z "$(ls -A "$temp")" ] || fail "left in $(winpath "$temp"): $(ls -A "$temp")"
  expect_no_lookalike "$temp"
  program_ran || continue
  [[ $(recorded folder) == "$(winpath "$temp")\\tnx"???????? ]] ||
    fail "the program ran in '$(recorded folder)', not in a folder of its own under $(winpath "$temp")"
done <<CASES
TEMP in a folder with Ł|$E2E_TMP/temp.exe|$E2E_TMP/Łtmp
a Japanese name in the temporary folder|$E2E_TMP/temp-ja.exe|$E2E_TMP/temp-ja
a path of 600 characters in the temporary folder|$E2E_TMP/temp-long.exe|$E2E_TMP/temp-long
CASES

e2e_case "removing the temporary folder never leaves it, whatever its names give in ANSI"
# One folder and one file whose single names are twelve fullwidth "．．＼" and "victim": by best
# fit, "..\" twelve times, which from the prefix's C:\users\NAME\Temp\tnx... reaches C:\. The
# victims stand where those names would lead. The program runs under the prefix's own TEMP.
python3 - "$E2E_TMP/escape.zip" "$SFX_SETUP_PROBE" <<'PY' || fail "could not write escape.zip"
import sys, zipfile
climb = "\uff0e\uff0e\uff3c" * 12
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr(climb + "victim/", "")
    archive.writestr(climb + "victim.txt", "inside\n")
    archive.writestr("a.txt", "alpha\n")
    archive.write(sys.argv[2], "setup.exe")
PY
make_sfx escape "$E2E_TMP/escape.zip" --temp --run "setup.exe $RUN"
VICTIM="$WINEPREFIX/drive_c/victim"
rm -rf "$VICTIM" "$VICTIM.txt"
mkdir -p "$VICTIM"
printf 'keep\n' >"$VICTIM/keep.txt"
printf 'keep\n' >"$VICTIM.txt"
temp_folders() { ls -d "$WINEPREFIX"/drive_c/users/*/Temp/tnx* 2>/dev/null; }
BEFORE=$(temp_folders)
rm -f "$RECORD"
run_driver -- "$E2E_TMP/escape.exe" <<<"exit"
expect_status 0
expect_line "exit=7"
if program_ran; then
  [[ $(recorded folder) == [Cc]:\\users\\*\\Temp\\tnx???????? ]] ||
    fail "the program ran in '$(recorded folder)', not in the prefix's own temporary folder"
fi
[ -f "$VICTIM/keep.txt" ] || fail "C:\\victim\\keep.txt, outside the temporary folder, was deleted"
[ -f "$VICTIM.txt" ] || fail "C:\\victim.txt, outside the temporary folder, was deleted"
LEFT=$(comm -13 <(sort <<<"$BEFORE") <(temp_folders | sort))
[ -z "$LEFT" ] || fail "the temporary folder was left: $LEFT"
rm -rf "$VICTIM" "$VICTIM.txt" $LEFT

e2e_finish
