#!/usr/bin/env bash
# File names with accents and in other scripts, created by the real stub: the ZIP files of
# several producers (two of them saying "MS-DOS" over names in Windows-1252 and in UTF-8) and
# a folder, packed for Windows-1252, unpack under the names they had on Linux, and a default
# folder typed in UTF-8 is created under the same name; a folder of Cyrillic names packed with --codepage 1251 does the same where the ANSI
# code page is 1251. Wine turns the stub's ANSI names into the host's UTF-8 ones, so a diff
# of the trees compares the names as Windows created them.
source "$(dirname "$0")/lib.sh"

require_file "$SFX_STUB" "${MKSFX[0]}"
require_command python3 zip bsdtar localedef
# Wine takes its ANSI code page from the locale: C gives 1252, Russian gives 1251.
export LC_ALL=C.UTF-8
e2e_start

CONTENT="$(make_test_dir content)"
mkdir -p "$CONTENT/Café" "$CONTENT/Ünïcödé"
printf 'crème\n' >"$CONTENT/Café/Crème brûlée.txt"
printf 'euro\n' >"$CONTENT/€uro.txt"
printf 'naïve\n' >"$CONTENT/Ünïcödé/naïve.txt"

# How each producer writes the archive: $1 the content folder, $2 the ZIP file.
zip_info_zip() { (cd "$1" && zip -q -r -X "$2" .); }  # UTF-8 without a mark
zip_jar() { (cd "$1" && jar cfM "$2" .); }            # the UTF-8 flag
zip_bsdtar_cp1252() { (cd "$1" && bsdtar --format zip --options zip:hdrcharset=CP1252 -cf "$2" .); }
zip_zipfile() {                                       # the UTF-8 flag
  python3 - "$1" "$2" <<'PYTHON'
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as archive:
    for folder, subfolders, names in sorted(os.walk(sys.argv[1])):
        for name in sorted(names):
            path = os.path.join(folder, name)
            archive.write(path, os.path.relpath(path, sys.argv[1]))
PYTHON
}

# Says "MS-DOS" in the "version made by" of every central header of $1, as Java's
# ZipOutputStream, Node's archivers and minizip do whatever encoding their names are in.
say_ms_dos() {
  python3 - "$1" <<'PYTHON'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(b"PK\1\2")
while at >= 0:
    data[at + 5] = 0
    at = data.find(b"PK\1\2", at + 4)
open(sys.argv[1], "wb").write(data)
PYTHON
}
zip_java_cp1252() { zip_bsdtar_cp1252 "$@" && say_ms_dos "$2"; }  # Windows-1252, "MS-DOS"
zip_minizip() { zip_info_zip "$@" && say_ms_dos "$2"; }             # UTF-8, no mark, "MS-DOS"

# Packs $1 with the options that follow, unpacks it unattended and compares the trees.
unpacks_as_packed() {
  local input=$1 name=$2 sfx out
  shift 2
  sfx="$E2E_TMP/$name.exe"
  out="$(make_test_dir "$name-out")"
  if ! "${MKSFX[@]}" "$@" "$input" -o "$sfx" >"$E2E_TMP/mksfx.log" 2>&1; then
    cat "$E2E_TMP/mksfx.log"
    fail "mksfx failed"
    return
  fi
  run_driver -- "$sfx" -AUTO "$(winpath "$out")" <<'SCRIPT'
exit
SCRIPT
  expect_output "exit=0"
  diff -r "${SOURCE:-$CONTENT}" "$out" || fail "the names unpacked into $out differ"
}

for producer in info_zip zipfile bsdtar_cp1252 java_cp1252 minizip jar; do
  e2e_case "a ZIP file from $producer"
  if [ "$producer" = jar ] && ! command -v jar >/dev/null; then
    e2e_log "jar is not installed: case left out"
    continue
  fi
  "zip_$producer" "$CONTENT" "$E2E_TMP/$producer.zip" || fail "$producer could not write the archive"
  unpacks_as_packed "$E2E_TMP/$producer.zip" "$producer"
done

e2e_case "a folder"
unpacks_as_packed "$CONTENT" folder

e2e_case "a default folder typed in UTF-8"
OUT="$(make_test_dir default-out)"
if "${MKSFX[@]}" --auto --default-folder "$(winpath "$OUT")\\Café" "$CONTENT" \
  -o "$E2E_TMP/default.exe" >"$E2E_TMP/mksfx.log" 2>&1; then
  run_driver -- "$E2E_TMP/default.exe" <<'SCRIPT'
exit
SCRIPT
  expect_output "exit=0"
  diff -r "$CONTENT" "$OUT/Café" || fail "the files did not go into $OUT/Café: $(ls "$OUT")"
else
  cat "$E2E_TMP/mksfx.log"
  fail "mksfx failed"
fi

e2e_case "--codepage 1251 where the ANSI code page is 1251"
CYRILLIC="$(make_test_dir cyrillic)"
mkdir -p "$CYRILLIC/Привет"
printf 'мир\n' >"$CYRILLIC/Привет/мир.txt"
# A Russian locale of the test's own: nothing on the machine changes, and nothing to put back.
mkdir -p "$E2E_TMP/locale"
if localedef -i ru_RU -f UTF-8 "$E2E_TMP/locale/ru_RU.UTF-8" >"$E2E_TMP/localedef.log" 2>&1 ||
  [ -d "$E2E_TMP/locale/ru_RU.UTF-8" ]; then
  # bash itself reads LOCPATH only when it starts, so it complains that it cannot load the
  # locale; Wine, started afterwards, loads it.
  export LOCPATH="$E2E_TMP/locale" LC_ALL=ru_RU.UTF-8 2>/dev/null
  SOURCE="$CYRILLIC" unpacks_as_packed "$CYRILLIC" cyrillic --codepage 1251
  export LC_ALL=C.UTF-8
  unset LOCPATH
else
  cat "$E2E_TMP/localedef.log"
  fail "localedef could not make the ru_RU.UTF-8 locale (Debian package locales)"
fi

e2e_finish
