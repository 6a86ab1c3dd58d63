#!/usr/bin/env bash
# The harness's own test of how route.sh decides how an architecture runs, with stand-in Wine
# loaders (shell scripts), in a state folder of its own: no real prefix is touched and no Wine
# runs. Each case gives a loader's behaviour and the route and reason expected.
set -u -o pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/sfx-check-route.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# make_loader NAME BEHAVIOUR: a stand-in loader. refused: the kernel will not run it. broken:
# it starts (--version answers) but no prefix can be made. working: everything answers.
# emulated-only: works only where the tests' emulation handler is registered.
make_loader() {
  local loader="$work/$1"
  cat >"$loader" <<EOF
#!/usr/bin/env bash
behaviour=$2
EOF
  cat >>"$loader" <<'EOF'
if [ "$behaviour" = refused ] ||
   { [ "$behaviour" = emulated-only ] && [ ! -e /proc/sys/fs/binfmt_misc/tarnix-i386 ]; }; then
  echo "$0: cannot execute binary file: Exec format error" >&2
  exit 126
fi
case $1 in
  --version) echo wine-8.0 ;;
  wineboot) [ "$behaviour" = broken ] && exit 1; mkdir -p "$WINEPREFIX" ;;
  cmd) echo "$4" ;;
esac
EOF
  chmod +x "$loader"
  printf '%s\n' "$loader"
}

# expect CASE STATUS ROUTE REASON-PART LOADER [ROUTE.SH OPTION]
expect() {
  local name=$1 want_status=$2 want_route=$3 want_reason=$4 loader=$5 option=${6:-}
  local state="$work/state-$name" output status route=""
  mkdir -p "$state"
  output=$(SFX_ARCH=32 SFX_ROOT=$root E2E_STATE=$state SFX_WINE_LOADER=$loader \
    SFX_EMULATOR=${EMULATOR:-$work/no-emulator} E2E_SLOWDOWN=1 E2E_RUN_LIMIT=20 \
    bash "$root/tests/e2e/route.sh" $option 2>&1)
  status=$?
  [ -f "$state/e2e-route32" ] && route=$(head -n 1 "$state/e2e-route32")
  if [ "$status" != "$want_status" ] || [ "$route" != "$want_route" ] ||
     [[ $output != *"$want_reason"* ]]; then
    failures=$((failures + 1))
    printf 'FAIL [%s]: expected status %s, route "%s", a reason with "%s"; got status %s, route "%s":\n%s\n' \
      "$name" "$want_status" "$want_route" "$want_reason" "$status" "$route" "$output"
  else
    printf 'ok [%s]: %s\n' "$name" "$output"
  fi
}

expect refused 77 skip 'cannot run 32-bit programs' "$(make_loader refused refused)"
expect starts-without-prefix 77 skip 'loader starts, but no 32-bit program ran' "$(make_loader broken broken)"
expect working 0 native 'run directly' "$(make_loader working working)"
# Asked only whether it runs natively (the demo, the benchmarks): nothing is written.
expect native-only 77 "" 'loader starts, but no 32-bit program ran' "$work/broken" --native-only

# The emulated route, through a real namespace; the handler's program is never started, since
# the stand-in loader is a script.
if unshare --user --map-root-user --mount true 2>/dev/null; then
  EMULATOR=/bin/true expect emulated 0 emulated 'in a user namespace' "$(make_loader emulated emulated-only)"
else
  echo "skipped the emulated case: this machine allows no user namespaces"
fi

[ "$failures" -eq 0 ] || exit 1
echo "all route cases passed"
