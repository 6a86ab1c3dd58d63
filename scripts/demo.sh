#!/usr/bin/env bash
# The demonstration behind `make demo`: makes a self-extractor from samples/, lets it unpack
# itself unattended under Wine, compares what it wrote with samples/, and saves a picture of
# its dialog as docs/main-dialog.png. Ends non-zero when anything differs or fails.
SFX_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$SFX_ROOT/tests/e2e/lib.sh"

DEMO="$SFX_ROOT/build/demo"
SFX="$DEMO/samples.exe"
OUT="$DEMO/out/samples"
SCREENSHOT="$SFX_ROOT/docs/main-dialog.png"
TITLE="Tarnix Self-Extractor - samples.exe"

# The 32-bit self-extractor is the default; a machine that runs 32-bit programs only emulated
# (several times slower) or not at all shows the 64-bit one, which behaves the same.
if ! ARCH_NOTE=$(SFX_ARCH=32 bash "$SFX_ROOT/tests/e2e/route.sh" --native-only 2>&1); then
  ARCH_NOTE=${ARCH_NOTE#SKIP \[*\]: }
  [ -z "$(emulation_problem)" ] &&
    ARCH_NOTE="$ARCH_NOTE; they would run only emulated, several times slower (make test runs them so)"
  ARCH_NOTE="$ARCH_NOTE, so the demo makes and runs the 64-bit self-extractor."
  select_architecture 64
else
  ARCH_NOTE=""
fi
require_file "${MKSFX[0]}" "$SFX_STUB"
require_command xwd convert
e2e_start
# The harness's own log of every driver run; shown only when something goes wrong.
LOG="$E2E_TMP/demo.log"
: >"$LOG"

stop() {
  printf '\n%s\n' "$1" >&2
  cat "$LOG" >&2
  exit 1
}

say() {
  printf '%s\n' "$@"
}

# Milliseconds since the epoch, for the timings the demo reports.
now_ms() {
  date +%s%3N
}

rm -rf "$DEMO"
mkdir -p "$DEMO/out"

say "Tarnix Self-Extractor demo"
[ -n "$ARCH_NOTE" ] && say "$ARCH_NOTE"
"${MKSFX[@]}" "$SFX_ROOT/samples" -o "$SFX" --default-folder 'C:\Tarnix Samples' \
  --info "The sample files of the Tarnix Self-Extractor" >>"$LOG" 2>&1 ||
  stop "mksfx could not make $SFX:"
say "  made build/demo/samples.exe ($SFX_ARCH-bit, $(stat -c %s "$SFX") bytes; the stub alone has $(stat -c %s "$SFX_STUB"))" \
  "  from samples/ ($(find "$SFX_ROOT/samples" -type f | wc -l) files, $(find "$SFX_ROOT/samples" -type f -printf '%s\n' | awk '{ n += $1 } END { print n }') bytes)"

# Unattended: the dialog unpacks at once and closes itself; the exit code is 0.
started=$(now_ms)
run_driver --cmdline "\"samples.exe\" -AUTO \"$(winpath "$OUT")\"" -- "$SFX" >>"$LOG" <<'EOF'
exit
EOF
elapsed=$(($(now_ms) - started))
[ "$DRIVER_OUTPUT" = "exit=0" ] && [ "$DRIVER_STATUS" -eq 0 ] ||
  stop "The self-extractor did not finish by itself with exit code 0"
say "" "Ran it under Wine: samples.exe -AUTO \"build/demo/out/samples\" ($((elapsed / 1000)).$(printf '%03d' $((elapsed % 1000))) s, exit code 0)." \
  "It unpacked:"
(cd "$DEMO/out" && find . -type f -printf '%10s  %P\n' | sort -k2)
if diff -r "$SFX_ROOT/samples" "$OUT" >>"$LOG" 2>&1; then
  say "Every file matches samples/."
else
  stop "The unpacked files differ from samples/:"
fi

# The dialog as a user sees it: started without -AUTO, photographed, then closed.
start_driver -- "$SFX" >>"$LOG" <<'EOF'
window
# Nothing reports that the dialog has finished painting.
sleep 500
pause photo
press 2
exit
EOF
wait_for_pause photo || { finish_driver >>"$LOG"; stop "The dialog did not appear:"; }
xwd -root -silent -display "$DISPLAY" -out "$E2E_TMP/screen.xwd" >>"$LOG" 2>&1
# The dialog's place on the screen, from the X window Wine made for it (xwininfo comes with
# x11-utils); without it, the screen trimmed of its black background.
crop=$(xwininfo -display "$DISPLAY" -name "$TITLE" 2>>"$LOG" | awk '
  /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
  /Width:/ { w = $NF } /Height:/ { h = $NF }
  END { if (w) printf "%sx%s+%s+%s", w, h, x, y }')
resume_driver photo
finish_driver >>"$LOG"
expect_output_without '^control: ' "dialog: caption=$TITLE
exit=0" >>"$LOG"
[ "$E2E_FAILURES" -eq 0 ] || stop "The dialog did not close as it should:"
if [ -n "$crop" ]; then
  cut=(-crop "$crop")
else
  cut=(-trim)
fi
convert "$E2E_TMP/screen.xwd" "${cut[@]}" +repage -strip "$SCREENSHOT" >>"$LOG" 2>&1 ||
  stop "Could not save the screenshot:"
say "Saved a picture of its dialog: docs/main-dialog.png ($(identify -format %wx%h "$SCREENSHOT") pixels)."
e2e_finish >>"$LOG"
