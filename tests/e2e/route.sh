#!/usr/bin/env bash
# Decides how the architecture under test (SFX_ARCH) runs on this machine, by running it: the
# prefix is made and a tiny program of that architecture (the prefix's own cmd.exe) must
# answer. Native when that works directly; else, for 32-bit programs, emulated when it works
# through the emulator (emulated.sh); else skipped with the reasons. Writes the answer to
# E2E_ROUTE_FILE for the suites that follow, prints it once, and ends with status 77 when the
# architecture cannot run here.
#
#   route.sh                 decide afresh (the first test of a run calls this)
#   route.sh --native-only   only say whether it runs natively (status 0 or 77), writing nothing
#   route.sh --probe ROUTE   the trial itself, run natively or inside the emulation
source "$(dirname "$0")/lib.sh"
E2E_NAME=e2e$SFX_ARCH.route

# Makes the prefix and runs the tiny program, as the tests will, on the route being tried.
probe() {
  E2E_ROUTE=$1
  E2E_SLOWDOWN=${E2E_SLOWDOWN:-$(slowdown)}
  E2E_RUN_LIMIT=$((E2E_RUN_LIMIT * E2E_SLOWDOWN))
  require_command wineserver Xvfb flock timeout
  e2e_prepare
  local answer
  answer=$(without_lock timeout -k 5 "$E2E_RUN_LIMIT" "$WINE_LOADER" cmd /c echo tarnix-probe \
    </dev/null 2>>"$E2E_TMP/wine.log" | tr -d '\r')
  if [ "$answer" != tarnix-probe ]; then
    cat "$E2E_TMP/wine.log"
    fail "a $SFX_ARCH-bit program started by Wine did not answer (it printed '${answer:0:200}')"
  fi
  e2e_finish
}

# try_route ROUTE COMMAND...: runs the probe through COMMAND; the log stays beside the route.
try_route() {
  local route=$1 log="$E2E_ROUTE_FILE.$1.log"
  shift
  "$@" bash "$SFX_ROOT/tests/e2e/route.sh" --probe "$route" >"$log" 2>&1
}

decide() {
  local native_note emulation_note version command handler
  [ "$MODE" = --native-only ] || rm -f "$E2E_ROUTE_FILE"
  native_note=$(wine_loader_problem)
  if [ ! -x "$WINE_LOADER" ]; then
    conclude skip "$native_note"
  fi
  handler=$(system_emulator)
  if [ -n "$handler" ]; then
    native_note="this machine runs $SFX_ARCH-bit programs only through the system's emulator $handler"
  elif [ -z "$native_note" ]; then
    try_route native && conclude native "$SFX_ARCH-bit programs run directly"
    native_note="Wine's $SFX_ARCH-bit loader starts, but no $SFX_ARCH-bit program ran in a new prefix (see $E2E_ROUTE_FILE.native.log)"
  fi
  [ "$MODE" = --native-only ] && conclude skip "$native_note"
  emulation_note=$(emulation_problem)
  if [ -z "$emulation_note" ]; then
    mapfile -d '' command < <(emulated_command)
    version=$("$SFX_EMULATOR" --version | head -n 1)
    try_route emulated "${command[@]}" &&
      conclude emulated "$native_note; they run through $version in a user namespace of the tests' own"
    emulation_note="emulated, no program ran either (see $E2E_ROUTE_FILE.emulated.log)"
  fi
  conclude skip "$native_note; $emulation_note"
}

# conclude ROUTE NOTE: records the answer (unless only asked) and ends.
conclude() {
  if [ "$MODE" != --native-only ]; then
    printf '%s\n%s\n' "$1" "$2" >"$E2E_ROUTE_FILE"
  fi
  if [ "$1" = skip ]; then
    e2e_skip "$2"
  fi
  printf 'ROUTE [e2e%s]: %s: %s\n' "$SFX_ARCH" "$1" "$2"
  exit 0
}

MODE=${1:-}
case $MODE in
  --probe) probe "$2" ;;
  "" | --native-only) decide ;;
  *) printf 'usage: route.sh [--native-only | --probe ROUTE]\n' >&2; exit 2 ;;
esac
