# Shared functions of the end-to-end tests: each test_*.sh sources this file, calls e2e_start,
# runs programs under Wine through the test driver, checks what they showed, and ends with
# e2e_finish. README.md in this folder describes the functions and how to run a test by hand.

set -u -o pipefail

SFX_ROOT=${SFX_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
SFX_BIN=${SFX_BIN:-$SFX_ROOT/build/bin}
# Where the prefixes, their locks and the routes are kept.
E2E_STATE=${E2E_STATE:-$SFX_ROOT/build}

# Each wait of the driver (for a window, for the program to end), in milliseconds, on a
# native, idle machine; e2e_start multiplies it by E2E_SLOWDOWN.
E2E_WAIT_MS=${E2E_WAIT_MS:-10000}
# The longest one driver run may take before it is killed from outside, in seconds, scaled
# the same way: a hung Wine must fail its test, never hang it.
E2E_RUN_LIMIT=${E2E_RUN_LIMIT:-120}
# The static user-mode emulator that runs 32-bit Wine where the kernel cannot (scripts/deps.sh
# fetches it).
SFX_EMULATOR=${SFX_EMULATOR:-/usr/local/lib/tarnix-tests/qemu-i386}
# Exit status of a test that cannot run here (missing tool or artefact).
E2E_SKIP=77

# The architecture under test: 32 runs sfxstub.exe under 32-bit Wine, 64 runs sfxstub64.exe
# under 64-bit Wine, each in a prefix of its own. Wine's loaders are called directly: the
# `wine` command prefers the 32-bit one whenever it is installed, even where it cannot start.
select_architecture() {
  SFX_ARCH=$1
  case $SFX_ARCH in
    32) E2E_SUFFIX="" WINE_LOADER=/usr/lib/wine/wine SFX_OBJDUMP=i686-w64-mingw32-objdump ;;
    64) E2E_SUFFIX=64 WINE_LOADER=/usr/lib/wine/wine64 SFX_OBJDUMP=x86_64-w64-mingw32-objdump ;;
    *) printf 'SFX_ARCH must be 32 or 64, not %s\n' "$SFX_ARCH" >&2; exit 2 ;;
  esac
  # Another loader, for the harness's own test of how it decides a route.
  WINE_LOADER=${SFX_WINE_LOADER:-$WINE_LOADER}
  SFX_STUB="$SFX_BIN/sfxstub$E2E_SUFFIX.exe"
  SFX_DRIVER="$SFX_BIN/sfxdriver$E2E_SUFFIX.exe"
  SFX_RECORDER="$SFX_BIN/recorder$E2E_SUFFIX.exe"
  SFX_SETUP_PROBE="$SFX_BIN/setup_probe$E2E_SUFFIX.exe"
  # The builder, making self-extractors for the architecture under test.
  MKSFX=("$SFX_BIN/mksfx")
  [ "$SFX_ARCH" = 64 ] && MKSFX+=(--x64)
  export WINEPREFIX="$E2E_STATE/wineprefix$SFX_ARCH"
  export WINEARCH=win$SFX_ARCH
  E2E_MANAGER_MARK="$WINEPREFIX/.e2e-archive-manager"
  E2E_ROUTE_FILE="$E2E_STATE/e2e-route$SFX_ARCH"
  E2E_NAME=e2e$SFX_ARCH.$(basename "$0" .sh)
}

# Why Wine's loader of the architecture under test does not start here, or nothing when it
# does. Found out by starting it: a kernel without 32-bit support refuses the 32-bit one
# whatever the packages say. A loader that starts may still be unable to make a prefix (an
# emulator of the system's own that cannot run Wine), which only route.sh finds out.
wine_loader_problem() {
  local answer
  if [ ! -x "$WINE_LOADER" ]; then
    printf '%s-bit Wine is not installed (%s is missing; scripts/deps.sh installs it)' \
      "$SFX_ARCH" "$WINE_LOADER"
  elif ! answer=$("$WINE_LOADER" --version 2>&1); then
    printf 'this machine cannot run %s-bit programs: starting %s fails with "%s"' \
      "$SFX_ARCH" "$WINE_LOADER" "${answer##*: }"
  fi
}

select_architecture "${SFX_ARCH:-32}"
export WINEDEBUG=-all
# No offer to install Mono or Gecko, and no menu entries or file associations on the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

E2E_FAILURES=0
E2E_CASE=""
E2E_TMP=""
E2E_XVFB_PID=""
E2E_LOCK_FD=""
E2E_DRIVER_PID=""
E2E_SYNC=""
DRIVER_OUTPUT=""
DRIVER_STATUS=0
DRIVER_COMMAND=""

# --- reporting ---------------------------------------------------------------------------

e2e_log() {
  printf '%s\n' "$*"
}

# Names the case that the following checks belong to, for the failure messages.
e2e_case() {
  E2E_CASE=$1
  e2e_log "=== $E2E_NAME: $E2E_CASE"
}

fail() {
  E2E_FAILURES=$((E2E_FAILURES + 1))
  e2e_log "FAIL [$E2E_NAME${E2E_CASE:+: $E2E_CASE}]: $*"
}

# Ends the test without running it; ctest shows the reason in the log.
e2e_skip() {
  e2e_log "SKIP [$E2E_NAME]: $*"
  exit "$E2E_SKIP"
}

require_command() {
  local command
  for command; do
    command -v "$command" >/dev/null 2>&1 ||
      e2e_skip "'$command' is not installed (scripts/deps.sh installs what the tests need)"
  done
}

require_file() {
  local file
  for file; do
    [ -e "$file" ] || e2e_skip "$file is missing (build the win$SFX_ARCH preset first)"
  done
}

# --- how the architecture runs here -------------------------------------------------------

# Each architecture runs one of three ways, decided by route.sh when a test run begins (or by
# the first test run by hand) and kept in E2E_ROUTE_FILE: "native" (its programs run
# directly), "emulated" (32-bit only: Wine's 32-bit loader and every Windows program it starts
# run through SFX_EMULATOR, inside a user namespace of the test's own), or "skip" with the
# reason. Sets E2E_ROUTE and E2E_ROUTE_NOTE.
read_route() {
  if [ ! -s "$E2E_ROUTE_FILE" ]; then
    SFX_ARCH=$SFX_ARCH SFX_ROOT=$SFX_ROOT SFX_BIN=$SFX_BIN E2E_STATE=$E2E_STATE \
      bash "$SFX_ROOT/tests/e2e/route.sh" >&2
  fi
  { read -r E2E_ROUTE && read -r E2E_ROUTE_NOTE; } <"$E2E_ROUTE_FILE" ||
    { E2E_ROUTE=skip E2E_ROUTE_NOTE="no route was decided for $SFX_ARCH-bit programs"; }
}

# The command that runs the rest of its line emulated (tests/e2e/emulated.sh says how).
emulated_command() {
  printf '%s\0' unshare --user --map-root-user --mount --propagation private \
    bash "$SFX_ROOT/tests/e2e/emulated.sh" "$SFX_EMULATOR"
}

# The handler through which the system itself runs 32-bit programs, when the kernel cannot
# and one is registered (binfmt_misc): they run then, but emulated, not natively.
. "$(dirname "${BASH_SOURCE[0]}")/../i386_binfmt.sh"
system_emulator() {
  [ "$SFX_ARCH" = 32 ] || return 0
  i386_binfmt_handler || true
}

# Why 32-bit programs cannot run emulated here, or nothing when they can.
emulation_problem() {
  local command answer
  if [ "$SFX_ARCH" != 32 ]; then
    printf 'only 32-bit programs can run emulated'
  elif [ ! -x "$SFX_EMULATOR" ]; then
    printf 'the emulator %s is missing (scripts/deps.sh fetches it when run as root)' "$SFX_EMULATOR"
  elif ! command -v unshare >/dev/null; then
    printf "'unshare' is not installed"
  else
    mapfile -d '' command < <(emulated_command)
    answer=$("${command[@]}" "$WINE_LOADER" --version 2>&1) ||
      printf 'a user namespace here cannot register the emulator (Linux 6.7 or later, with user namespaces allowed, can): %s' \
        "$(tail -n 1 <<<"$answer")"
  fi
}

# How much longer than on a native, idle machine everything may take: an emulated program
# runs several times slower, and a machine busy with more than it has cores slower again.
# E2E_SLOWDOWN set by hand wins.
slowdown() {
  local factor=1 load cores busy
  [ "$E2E_ROUTE" = emulated ] && factor=6
  read -r load _ </proc/loadavg
  cores=$(nproc)
  busy=$(awk -v load="$load" -v cores="$cores" 'BEGIN { n = int((load + cores - 1) / cores); print (n < 1 ? 1 : n > 4 ? 4 : n) }')
  printf '%s\n' $((factor * busy))
}

# Makes the test run the way route.sh chose, or skips it with the reason. An emulated test
# starts again inside its own namespace, where every process it starts is emulated alike.
take_route() {
  read_route
  case $E2E_ROUTE in
    native) ;;
    emulated)
      if [ -z "${E2E_INSIDE_EMULATION:-}" ]; then
        local command
        mapfile -d '' command < <(emulated_command)
        export E2E_INSIDE_EMULATION=1
        exec "${command[@]}" bash "$0"
      fi
      ;;
    *) e2e_skip "$E2E_ROUTE_NOTE" ;;
  esac
  E2E_SLOWDOWN=${E2E_SLOWDOWN:-$(slowdown)}
  E2E_WAIT_MS=$((E2E_WAIT_MS * E2E_SLOWDOWN))
  E2E_RUN_LIMIT=$((E2E_RUN_LIMIT * E2E_SLOWDOWN))
}

# --- paths -------------------------------------------------------------------------------

# The Windows name of a host path: Wine maps the host's root folder to drive Z:. A Windows
# path (A:\SETUP.EXE) stays as it is.
winpath() {
  local path=$1
  case $path in
    [A-Za-z]:\\*) ;;
    /*) path="Z:$path" ;;
    *) path="Z:$PWD/$path" ;;
  esac
  printf '%s\n' "${path//\//\\}"
}

# A new, empty folder for this test, removed at the end (kept when E2E_KEEP=1).
make_test_dir() {
  local dir="$E2E_TMP/$1"
  rm -rf "$dir" && mkdir -p "$dir" && printf '%s\n' "$dir"
}

# --- the display and the Wine prefix ------------------------------------------------------

# Children must not inherit the lock, or a lingering Xvfb or wineserver would hold it.
without_lock() {
  if [ -n "$E2E_LOCK_FD" ]; then
    "$@" {E2E_LOCK_FD}>&-
  else
    "$@"
  fi
}

wine_quiet() {
  without_lock timeout -k 5 "$E2E_RUN_LIMIT" "$WINE_LOADER" "$@" </dev/null >>"$E2E_TMP/wine.log" 2>&1
}

# SFX_DISPLAY names a display that is already running for this test run; otherwise the test
# gets an Xvfb of its own on a display number that Xvfb itself finds free.
start_display() {
  if [ -n "${SFX_DISPLAY:-}" ]; then
    export DISPLAY=$SFX_DISPLAY
    return
  fi
  local numberFile="$E2E_TMP/display" i
  # Started directly, not through a function: $! must be Xvfb itself for the cleanup to end it.
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 \
    3>"$numberFile" >"$E2E_TMP/xvfb.log" 2>&1 {E2E_LOCK_FD}>&- &
  E2E_XVFB_PID=$!
  for ((i = 0; i < 100; i++)); do
    if grep -q '^[0-9]' "$numberFile" 2>/dev/null; then
      export DISPLAY=":$(head -n 1 "$numberFile")"
      return
    fi
    kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  cat "$E2E_TMP/xvfb.log"
  fail "Xvfb did not start"
  exit 1
}

# Settings that hold for every test: a crashing program ends instead of waiting for someone
# to close Wine's crash dialog; windows are not left to a window manager (there is none, and
# Wine would wait two seconds for it whenever a window closes); drive A: (when a test maps
# it) is a floppy drive.
write_prefix_settings() {
  cat >"$E2E_TMP/prefix.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_LOCAL_MACHINE\Software\Wine\Drives]
"a:"="floppy"
EOF
}

# Made once per build tree; the marker is written last, so an interrupted creation is redone.
ensure_prefix() {
  local ready="$WINEPREFIX/.e2e-ready" start=$SECONDS
  [ -f "$ready" ] && return
  e2e_log "creating the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  write_prefix_settings
  if ! wine_quiet wineboot -i || ! wine_quiet regedit /S "$(winpath "$E2E_TMP/prefix.reg")"; then
    cat "$E2E_TMP/wine.log"
    fail "could not create the Wine prefix"
    exit 1
  fi
  without_lock wineserver -w
  touch "$ready"
  e2e_log "prefix created in $((SECONDS - start)) s"
}

# What one test may change in the shared prefix is put back before the next one runs. A
# marker (E2E_MANAGER_MARK) says whether the registry needs it, which spares most tests a
# start of Wine.

reset_prefix_state() {
  rm -f "$WINEPREFIX/dosdevices/a:"
  [ -f "$E2E_MANAGER_MARK" ] && unregister_archive_manager
}

# --- start and end of a test -------------------------------------------------------------

e2e_start() {
  require_command wineserver Xvfb flock timeout
  require_file "$SFX_DRIVER"
  take_route
  e2e_prepare
}

# Everything a test needs once its route is taken: a temporary folder, the prefix to itself,
# a display, the prefix made and put back in order.
e2e_prepare() {
  mkdir -p "$E2E_STATE"
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/sfx-$E2E_NAME.XXXXXX")
  E2E_SYNC="$E2E_TMP/sync"
  mkdir "$E2E_SYNC"
  export SFXDRIVER_SYNC
  SFXDRIVER_SYNC=$(winpath "$E2E_SYNC")
  trap e2e_cleanup EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  # One test at a time per prefix: the end of a test ends every Wine process in it.
  exec {E2E_LOCK_FD}>"$WINEPREFIX.lock"
  flock -w $((300 * E2E_SLOWDOWN)) "$E2E_LOCK_FD" || { fail "the Wine prefix stayed locked"; exit 1; }
  # Left over by a test that was killed: its processes would confuse this one.
  end_wine_session
  start_display
  ensure_prefix
  reset_prefix_state
}

# Ends every process of this prefix and its wineserver; the next Wine command starts afresh.
end_wine_session() {
  without_lock wineserver -k >/dev/null 2>&1 || true
  without_lock wineserver -w >/dev/null 2>&1 || true
}

e2e_cleanup() {
  local status=$?
  end_wine_session
  rm -f "$WINEPREFIX/dosdevices/a:"
  if [ -n "$E2E_XVFB_PID" ]; then
    kill "$E2E_XVFB_PID" 2>/dev/null
    wait "$E2E_XVFB_PID" 2>/dev/null
  fi
  if [ "${E2E_KEEP:-0}" = 1 ]; then
    e2e_log "kept $E2E_TMP"
  elif [ -n "$E2E_TMP" ]; then
    rm -rf "$E2E_TMP"
  fi
  exit "$status"
}

e2e_finish() {
  if [ "$E2E_FAILURES" -ne 0 ]; then
    e2e_log "$E2E_NAME: $E2E_FAILURES check(s) failed"
    exit 1
  fi
  e2e_log "$E2E_NAME: all checks passed"
  exit 0
}

# --- running programs --------------------------------------------------------------------

# The arguments as a reader would type them: quoted only where a shell needs it.
shell_words() {
  local word
  for word; do
    if [[ $word =~ ^[][A-Za-z0-9_./:\\=+,@%-]+$ ]]; then
      printf ' %s' "$word"
    else
      printf " '%s'" "${word//\'/\'\\\'\'}"
    fi
  done
}

# run_driver [DRIVER OPTIONS] -- PROGRAM [ARGS...] <SCRIPT
# Runs PROGRAM (a host path) under the test driver with the script from standard input, and
# leaves the driver's lines in DRIVER_OUTPUT and its exit status in DRIVER_STATUS (0: every
# step succeeded; 2: a step failed or timed out; 124: killed after E2E_RUN_LIMIT seconds).
run_driver() {
  start_driver "$@" && finish_driver || return
  # Status 1 with not a line from the driver, not even its usage, means Wine never started it
  # (seen once, on the first run of a suite, right after a Wine session had ended): the program
  # did not run either, so the run is made again, once, and said so.
  if [ "$DRIVER_STATUS" -eq 1 ] && [ ! -s "$E2E_TMP/driver.out" ] && [ ! -s "$E2E_TMP/driver.err" ]; then
    e2e_log "  ! Wine ended with status 1 before the driver wrote anything; running it again"
    start_driver "$@" <"$E2E_TMP/driver.script" && finish_driver
  fi
}

# The same in two halves, for a test that acts while the program runs: start_driver returns
# at once; wait_for_pause and resume_driver meet the script's "pause NAME" commands.
start_driver() {
  local arguments=() script
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    arguments+=("$1")
    shift
  done
  [ $# -ge 2 ] || { fail "run_driver: no program given"; return 1; }
  arguments+=(-- "$(winpath "$2")")
  shift 2
  arguments+=("$@")
  script=$(cat)
  DRIVER_COMMAND="sfxdriver$(shell_words "${arguments[@]}")"
  e2e_log "\$ $DRIVER_COMMAND"
  sed 's/^/  < /' <<<"$script"
  printf '%s\n' "$script" >"$E2E_TMP/driver.script"
  : >"$E2E_TMP/driver.err"
  without_lock timeout -k 5 "$E2E_RUN_LIMIT" "$WINE_LOADER" "$SFX_DRIVER" --timeout "$E2E_WAIT_MS" \
    "${arguments[@]}" <"$E2E_TMP/driver.script" >"$E2E_TMP/driver.out" 2>"$E2E_TMP/driver.err" &
  E2E_DRIVER_PID=$!
}

finish_driver() {
  wait "$E2E_DRIVER_PID"
  DRIVER_STATUS=$?
  E2E_DRIVER_PID=""
  DRIVER_OUTPUT=$(tr -d '\r' <"$E2E_TMP/driver.out")
  [ -n "$DRIVER_OUTPUT" ] && sed 's/^/  > /' <<<"$DRIVER_OUTPUT"
  # The program's own output, such as Wine's report of a crash.
  [ -s "$E2E_TMP/driver.err" ] && tr -d '\r' <"$E2E_TMP/driver.err" | sed 's/^/  ! /'
  [ "$DRIVER_STATUS" -eq 124 ] && fail "the driver was killed after $E2E_RUN_LIMIT s"
  return 0
}

# Waits until the running script has reached "pause NAME".
wait_for_pause() {
  local i limit=$((E2E_WAIT_MS / 100))
  for ((i = 0; i < limit; i++)); do
    [ -f "$E2E_SYNC/$1.paused" ] && return 0
    kill -0 "$E2E_DRIVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  fail "the script did not reach 'pause $1'"
  return 1
}

resume_driver() {
  touch "$E2E_SYNC/$1.resume"
}

# Waits for a file that a program started in the background writes (the recorder's log).
wait_for_file() {
  local i limit=$((E2E_WAIT_MS / 100))
  for ((i = 0; i < limit; i++)); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  fail "expected the file $1 within $E2E_WAIT_MS ms"
  return 1
}

# --- checks --------------------------------------------------------------------------------

# The driver printed exactly this line (among others).
expect_line() {
  grep -qxF -- "$1" <<<"$DRIVER_OUTPUT" ||
    fail "expected the line '$1' from: $DRIVER_COMMAND"
}

expect_no_line() {
  ! grep -qxF -- "$1" <<<"$DRIVER_OUTPUT" ||
    fail "did not expect the line '$1' from: $DRIVER_COMMAND"
}

# The driver printed exactly these lines and nothing else, and every step succeeded.
expect_output() {
  if [ "$DRIVER_OUTPUT" != "$1" ]; then
    fail "unexpected output from: $DRIVER_COMMAND"
    diff -u --label expected --label actual <(printf '%s\n' "$1") <(printf '%s\n' "$DRIVER_OUTPUT")
  fi
  expect_status 0
}

# The same, leaving out the lines that match a regular expression (such as the controls of a
# dialog that this test does not examine).
expect_output_without() {
  local skipped=$1 want=$2 all=$DRIVER_OUTPUT
  DRIVER_OUTPUT=$(grep -vE -- "$skipped" <<<"$all")
  expect_output "$want"
  DRIVER_OUTPUT=$all
}

expect_status() {
  [ "$DRIVER_STATUS" -eq "$1" ] ||
    fail "the driver ended with status $DRIVER_STATUS, expected $1: $DRIVER_COMMAND"
}

# A file holds exactly this text (a final newline is not compared).
expect_file() {
  local file=$1 want=$2
  if [ ! -f "$file" ]; then
    fail "expected the file $file"
  elif [ "$(cat "$file")" != "$want" ]; then
    fail "unexpected content of $file"
    diff -u --label expected --label actual <(printf '%s\n' "$want") "$file"
  fi
}

# --- the environment a test can set up ------------------------------------------------------

# Writes a disk's volume label into the host folder that stands for it.
label_disk() {
  local folder=$1 label=${2:-}
  mkdir -p "$folder"
  if [ -n "$label" ]; then
    printf '%s\n' "$label" >"$folder/.windows-label"
  else
    rm -f "$folder/.windows-label"
  fi
}

# Maps drive A: to a host folder as a floppy disk with the given volume label, for the next
# run. Wine reads its drives and their labels when a session starts, so this ends the
# session. While a program runs, the script's "insert FOLDER" command changes the disk.
insert_disk() {
  if [ -n "$E2E_DRIVER_PID" ]; then
    fail "insert_disk while the driver runs: use the script's insert command"
    return 1
  fi
  label_disk "$1" "${2:-}"
  end_wine_session
  ln -sfn "$1" "$WINEPREFIX/dosdevices/a:"
}

eject_disk() {
  end_wine_session
  rm -f "$WINEPREFIX/dosdevices/a:"
}

# Installs the recorder as the archive manager (or the given command line as its open
# command). What it is started with lands in RECORDER_LOG, one command line a line.
register_archive_manager() {
  local command=${1:-"$(winpath "$SFX_RECORDER") %1"}
  require_file "$SFX_RECORDER"
  RECORDER_LOG="$E2E_TMP/recorder.log"
  rm -f "$RECORDER_LOG"
  export RECORDER_OUT
  RECORDER_OUT=$(winpath "$RECORDER_LOG")
  touch "$E2E_MANAGER_MARK"
  wine_quiet reg add 'HKCR\tarnix\shell\open\command' /ve /d "$command" /f ||
    fail "could not register the archive manager"
}

unregister_archive_manager() {
  wine_quiet reg delete 'HKCR\tarnix' /f || true
  rm -f "$E2E_MANAGER_MARK"
}
