#!/usr/bin/env bash
# A DLL planted beside a download under a system DLL's name is never loaded: the self-extractor
# takes shell32.dll from the system folder only. Wine, like Windows, searches the application's
# folder first by default; it takes a native DLL of a builtin's name from there when told to
# prefer native (WINEDLLOVERRIDES shell32=n,b, as this test does), unless the program has
# restricted the search to the system folder (SetDefaultDllDirectories, or LoadLibraryEx with
# LOAD_LIBRARY_SEARCH_SYSTEM32), which Wine honours. (Windows lists shell32 among its KnownDLLs
# and takes its own whatever the search; Wine has no such list, so the search order shows here.)
# The planted DLL writes a marker when it is loaded and fails its start-up; the setup probe,
# loading shell32.dll by the default search order from the same folder, shows that a load
# would be seen.
source "$(dirname "$0")/lib.sh"

PLANTED_DLL="$SFX_BIN/planted_dll$E2E_SUFFIX.dll"
require_file "$SFX_STUB" "${MKSFX[0]}" "$SFX_SETUP_PROBE" "$PLANTED_DLL"
e2e_start

CONTENT="$(make_test_dir content)"
printf 'alpha\n' >"$CONTENT/a.txt"
DOWNLOAD="$(make_test_dir download)"
"${MKSFX[@]}" "$CONTENT" -o "$DOWNLOAD/package.exe" >"$E2E_TMP/mksfx.log" 2>&1 ||
  { cat "$E2E_TMP/mksfx.log"; fail "mksfx failed"; }
cp "$PLANTED_DLL" "$DOWNLOAD/shell32.dll"
cp "$SFX_SETUP_PROBE" "$DOWNLOAD/control.exe"
MARKER="$E2E_TMP/marker.txt"
export PLANTED_DLL_MARKER SETUP_PROBE_OUT
PLANTED_DLL_MARKER=$(winpath "$MARKER")
SETUP_PROBE_OUT=$(winpath "$E2E_TMP/probe.txt")
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;shell32=n,b"

e2e_case "control: a program beside the DLL that loads shell32.dll by the default order"
rm -f "$MARKER"
run_driver -- "$DOWNLOAD/control.exe" --load shell32.dll <<<"exit"
expect_line "exit=0"
expect_file "$MARKER" "loaded by $(winpath "$DOWNLOAD/control.exe")"

# The self-extractor loads shell32.dll for its Browse button, which the dialog shows only when
# the system's shell32.dll gave its functions.
# case | arguments | driver script (lines split at ';') | a line the driver must print
while IFS='|' read -r name arguments script line; do
  e2e_case "$name"
  rm -f "$MARKER"
  read -r -a words <<<"${arguments//OUT/$(winpath "$(make_test_dir out)")}"
  run_driver -- "$DOWNLOAD/package.exe" "${words[@]}" <<<"$(tr ';' '\n' <<<"$script")"
  expect_status 0
  expect_line "$line"
  [ ! -e "$MARKER" ] || fail "the planted shell32.dll was loaded: $(cat "$MARKER")"
done <<'CASES'
the dialog, with the system's Browse||window;press Close;exit|control: id=115 class=Button state=visible,enabled text=&Browse...
an unattended run|-AUTO OUT|exit|exit=0
CASES

e2e_finish
