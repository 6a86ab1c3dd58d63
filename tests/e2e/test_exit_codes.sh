#!/usr/bin/env bash
# The exit code of an unattended run tells a script how it ended: 0 every file extracted, 1 the
# run abandoned, 2 the self-extractor refused at start-up, 3 the opening question answered No.
# The same self-extractors started by a person show the same boxes and end with 0 every time.
source "$(dirname "$0")/lib.sh"

PATCH_IMAGE="$(dirname "$0")/patch_image.py"
require_file "$SFX_STUB" "${MKSFX[0]}"
require_command python3
e2e_start

CONTENT="$(make_test_dir content)"
mkdir -p "$CONTENT/sub"
printf 'alpha\n' >"$CONTENT/a.txt"
printf 'beta\n' >"$CONTENT/sub/b.txt"

# make_sfx NAME [MKSFX OPTIONS...]: $E2E_TMP/NAME.exe from the content. Existing files are
# replaced without a question, so that a prepared target meets the write itself.
make_sfx() {
  local name=$1
  shift
  "${MKSFX[@]}" --overwrite --info "Sample files" "$@" "$CONTENT" -o "$E2E_TMP/$name.exe" \
    >"$E2E_TMP/mksfx.log" 2>&1 || { cat "$E2E_TMP/mksfx.log"; fail "mksfx could not make $name.exe"; }
}

make_sfx good
make_sfx question --message "Unpack the sample files now?" --message-yes-no
make_sfx flagged --auto
cp "$E2E_TMP/good.exe" "$E2E_TMP/crc.exe"
cp "$E2E_TMP/good.exe" "$E2E_TMP/corrupt.exe"
cp "$E2E_TMP/good.exe" "$E2E_TMP/incomplete.exe"
cp "$E2E_TMP/flagged.exe" "$E2E_TMP/flagged-corrupt.exe"
# The entries are stored (they do not shrink): a changed byte of a.txt's data fails its CRC.
python3 - "$E2E_TMP/crc.exe" <<'PY' || fail "could not damage an entry"
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[data.index(b"alpha\n")] ^= 0x20
open(sys.argv[1], "wb").write(data)
PY
for image in corrupt flagged-corrupt; do
  python3 "$PATCH_IMAGE" "$E2E_TMP/$image.exe" change header+6 || fail "could not damage $image.exe"
done
python3 "$PATCH_IMAGE" "$E2E_TMP/incomplete.exe" set complete 0 || fail "could not patch incomplete.exe"

# prepare_target KIND FOLDER: an empty folder, or one whose a.txt can take no byte, as on a full
# disk: writes to /dev/full fail with "no space left on device".
prepare_target() {
  case $1 in
    empty) ;;
    full) ln -s /dev/full "$2/a.txt" ;;
  esac
}

# Each case runs twice: unattended (the image's -AUTO, or the flag set by mksfx --auto) and as
# a person would start it (no option, or -NOAUTO against the flag). The scripts are the driver's
# lines separated by ";", with OUT for the target folder; a person's run starts in the dialog.
# case | image | unattended by | target | unattended script | person's script | code
while IFS='|' read -r name image how target unattended person code; do
  for way in unattended person; do
    e2e_case "$name, $way"
    out=$(make_test_dir "out-$image-$way")
    prepare_target "$target" "$out"
    if [ "$way" = unattended ]; then
      script=$unattended want=$code
      if [ "$how" = flag ]; then arguments=(); else arguments=(-AUTO "$(winpath "$out")"); fi
    else
      script=$person want=0
      if [ "$how" = flag ]; then arguments=(-NOAUTO); else arguments=(); fi
    fi
    script=${script//OUT/$(winpath "$out")}
    run_driver -- "$E2E_TMP/$image.exe" "${arguments[@]}" <<<"$(tr ';' '\n' <<<"$script")"
    expect_status 0
    expect_line "exit=$want"
    if [ "$name" = "a good image" ]; then
      diff -r "$CONTENT" "$out" >/dev/null || fail "the files in $out differ from $CONTENT"
    fi
  done
done <<'CASES'
a good image|good|-AUTO|empty|exit|window;settext 106 OUT;press Unzip;window unzipped successfully;press OK;press 2;exit|0
a damaged entry|crc|-AUTO|empty|window Bad CRC;press OK;exit|window;settext 106 OUT;press Unzip;window Bad CRC;press OK;exit|1
a full target|good|-AUTO|full|window Error writing;press OK;exit|window;settext 106 OUT;press Unzip;window Error writing;press OK;exit|1
a damaged image|corrupt|-AUTO|empty|window header corrupt;press OK;exit|window header corrupt;press OK;exit|2
a damaged image made unattended|flagged-corrupt|flag|empty|window header corrupt;press OK;exit|window header corrupt;press OK;exit|2
an incomplete image|incomplete|-AUTO|empty|window incomplete;press OK;exit|window incomplete;press OK;exit|2
No at the opening question|question|-AUTO|empty|window Unpack;press No;exit|window Unpack;press No;exit|3
CASES

# A disk that fills partway through a file: the run stops at that file with the message that
# names it, the files before it are whole, and the file keeps exactly what the disk took, as
# it would if every 2048-byte piece were written on its own. A limit on the size of the files
# the program writes stands in for the disk (bash's ulimit -f counts KB; the signal the kernel sends
# at the limit is ignored, so the write fails instead). The Wine server is started first, by
# a command of its own, so that the limit stays with the self-extractor and the driver.
e2e_case "a disk that fills partway through a file"
FILLS="$(make_test_dir fills-content)"
printf 'alpha\n' >"$FILLS/a.txt"
head -c 300000 /dev/urandom >"$FILLS/big.bin"
printf 'omega\n' >"$FILLS/z.txt"
"${MKSFX[@]}" --overwrite "$FILLS" -o "$E2E_TMP/fills.exe" >"$E2E_TMP/mksfx.log" 2>&1 ||
  { cat "$E2E_TMP/mksfx.log"; fail "mksfx could not make fills.exe"; }
limit_kb=101
limited_loader="$E2E_TMP/limited-wine"
printf '#!/usr/bin/env bash\ntrap "" XFSZ\nulimit -f %s\nexec %s "$@"\n' "$limit_kb" "$WINE_LOADER" >"$limited_loader"
chmod +x "$limited_loader"
out=$(make_test_dir out-fills)
without_lock "$WINE_LOADER" cmd /c exit >/dev/null 2>&1
real_loader=$WINE_LOADER
WINE_LOADER=$limited_loader
run_driver -- "$E2E_TMP/fills.exe" -AUTO "$(winpath "$out")" <<<"window Error writing
press OK
exit"
WINE_LOADER=$real_loader
expect_status 0
expect_line "text=Error writing to $(winpath "$out")\\big.bin.  Possible cause: disk full."
expect_line "exit=1"
cmp -s "$FILLS/a.txt" "$out/a.txt" || fail "a.txt, written before the disk filled, is not whole"
kept=$((limit_kb * 1024))
cmp -s -n "$kept" "$FILLS/big.bin" "$out/big.bin" || fail "big.bin does not begin as the packed file"
[ "$(stat -c %s "$out/big.bin")" = "$kept" ] ||
  fail "big.bin holds $(stat -c %s "$out/big.bin") bytes, not the $kept the disk took"
[ ! -e "$out/z.txt" ] || fail "z.txt was written after the disk filled"

e2e_finish
