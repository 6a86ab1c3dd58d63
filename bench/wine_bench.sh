#!/usr/bin/env bash
# The self-extractor under Wine (-AUTO) against 7-Zip's Windows command-line program (7za.exe
# x) unpacking the same ZIP under the same Wine, for each architecture this machine can run, in
# one run, as medians and ratios. Not a test: run it by hand (see README.md in this folder).
#
# Needs the win32 and/or win64 builds (sfxstub.exe, sfxstub64.exe), mksfx, the Wine prefix the
# end-to-end tests make (build/wineprefix32 or 64: run one e2e test of that architecture
# first), and 7za.exe from the npm package 7zip-bin, which this script installs under
# build/bench/npm (never into the source tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export SFX_ROOT=$root SFX_BIN=${SFX_BIN:-$root/build/bin}
work=${BENCH_DIR:-$root/build/bench}
runs=${BENCH_RUNS:-5}
# Only the loaders and prefixes of the end-to-end harness, not its test functions.
# shellcheck source=SCRIPTDIR/../tests/e2e/lib.sh
source "$root/tests/e2e/lib.sh"

if [ ! -f "$work/corpus.zip" ]; then
  echo "no $work/corpus.zip: run bench/extract_bench.sh first, which makes it" >&2
  exit 1
fi
sevenzip="$work/npm/node_modules/7zip-bin/win"
[ -d "$sevenzip" ] || npm install --silent --prefix "$work/npm" 7zip-bin >/dev/null

# One display for every run: the self-extractor shows its dialog and meter even unattended.
display_log="$work/xvfb.log"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >"$display_log" 2>&1 &
xvfb=$!
# The Wine server is kept up during the runs: an interrupted run must not leave it behind (and
# once the prefix's lock is given back, the server is an e2e suite's to end, not ours).
server_up=""
trap '[ -z "$server_up" ] || wineserver -k 2>/dev/null; kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^[0-9]' "$work/display" 2>/dev/null && break; sleep 0.1; done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

out="$work/wine-out"
expected="$(unzip -Z1 "$work/corpus.zip" | grep -vc '/$') files, $(unzip -Zt "$work/corpus.zip" | awk '{print $3}') bytes"
unpacks() {
  rm -rf "$out" && mkdir -p "$out"
  "$@" >/dev/null
  local got
  got="$(find "$out" -type f | wc -l) files, $(find "$out" -type f -printf '%s\n' | awk '{s += $1} END {print s}') bytes"
  [ "$got" = "$expected" ] || { echo "$(basename "$2") unpacked $got, not $expected" >&2; exit 1; }
}
for arch in 32 64; do
  select_architecture "$arch"
  # Only a native run measures the stub: an emulated one measures the emulator.
  if ! problem=$(SFX_ARCH=$arch bash "$root/tests/e2e/route.sh" --native-only 2>&1); then
    echo "== $arch-bit: skipped: ${problem#SKIP \[*\]: }"
    continue
  fi
  if [ ! -f "$WINEPREFIX/.e2e-ready" ] || [ ! -f "$SFX_STUB" ]; then
    echo "== $arch-bit: skipped: needs $SFX_STUB and the prefix $WINEPREFIX" \
      "(build the win$arch preset and run one e2e$arch test)"
    continue
  fi
  # The end-to-end suites of this architecture end every Wine process of the prefix when they
  # start: wait for them, and keep them waiting.
  exec {lock}>"$WINEPREFIX.lock"
  flock -w 900 "$lock"
  sfx="$work/corpus$arch.exe"
  "${MKSFX[@]}" "$work/corpus.zip" -o "$sfx" >/dev/null
  [ "$arch" = 64 ] && za="$sevenzip/x64/7za.exe" || za="$sevenzip/ia32/7za.exe"
  # A server that stays up between runs, so that no run pays for starting it.
  wineserver -k 2>/dev/null || true
  wineserver -p
  server_up=1
  "$WINE_LOADER" cmd /c exit >/dev/null 2>&1
  echo "== $arch-bit, $("$WINE_LOADER" --version)"
  # Each must unpack the whole archive, or its time says nothing.
  unpacks "$WINE_LOADER" "$sfx" -AUTO "$(winpath "$out")"
  unpacks "$WINE_LOADER" "$za" x -y -bd -bso0 -bsp0 "-o$(winpath "$out")" "$(winpath "$work/corpus.zip")"
  # The runs alternate (one of each, then again), so that a change in the machine's load while
  # they last falls on both programs alike; each run starts from an empty output folder.
  times="$work/wine$arch.times"
  : >"$times"
  for _ in $(seq "$runs"); do
    for name in self-extractor 7za.exe; do
      rm -rf "$out" && mkdir -p "$out"
      started=$(date +%s.%N)
      if [ "$name" = self-extractor ]; then
        "$WINE_LOADER" "$sfx" -AUTO "$(winpath "$out")" >/dev/null
      else
        "$WINE_LOADER" "$za" x -y -bd -bso0 -bsp0 "-o$(winpath "$out")" "$(winpath "$work/corpus.zip")" >/dev/null
      fi
      echo "$name $(date +%s.%N) $started" >>"$times"
    done
  done
  wineserver -k
  server_up=""
  rm -rf "$out"
  exec {lock}>&-
  python3 - "$times" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, ended, started = line.split()
    runs.setdefault(name, []).append(float(ended) - float(started))
for name, times in runs.items():
    print(f"{name}: median {statistics.median(times):.2f} s, runs " + " ".join(f"{t:.2f}" for t in times))
ours, theirs = statistics.median(runs["self-extractor"]), statistics.median(runs["7za.exe"])
print(f"self-extractor {ours:.2f} s, 7za.exe x {theirs:.2f} s: the self-extractor takes "
      f"{ours / theirs:.2f}x the time of 7za.exe")
PY
done
