#!/usr/bin/env bash
# The self-extractor under Wine (-AUTO) against 7-Zip's Windows command-line program (7za.exe
# x) unpacking the same ZIP under the same Wine, for each architecture this machine can run and
# each input extract_bench.sh made (mixed files, many small files, one big file), in one run, as
# medians and ratios of wall and processor time. Not a test: run it by hand (see README.md in
# this folder).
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
inputs=(${BENCH_INPUTS:-mixed small big})
# Only the loaders and prefixes of the end-to-end harness, not its test functions.
# shellcheck source=SCRIPTDIR/../tests/e2e/lib.sh
source "$root/tests/e2e/lib.sh"

# The ZIP of each input, as extract_bench.sh names them.
zip_of() { [ "$1" = mixed ] && echo "$work/corpus.zip" || echo "$work/$1.zip"; }
for input in "${inputs[@]}"; do
  if [ ! -f "$(zip_of "$input")" ]; then
    echo "no $(zip_of "$input"): run bench/extract_bench.sh first, which makes it" >&2
    exit 1
  fi
done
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
  [ "$arch" = 64 ] && za="$sevenzip/x64/7za.exe" || za="$sevenzip/ia32/7za.exe"
  # A server that stays up between runs, so that no run pays for starting it.
  wineserver -k 2>/dev/null || true
  wineserver -p
  server_up=1
  "$WINE_LOADER" cmd /c exit >/dev/null 2>&1
  for input in "${inputs[@]}"; do
    zip=$(zip_of "$input")
    sfx="$work/$input$arch.exe"
    "${MKSFX[@]}" "$zip" -o "$sfx" >/dev/null
    expected="$(unzip -Z1 "$zip" | grep -vc '/$') files, $(unzip -Zt "$zip" | awk '{print $3}') bytes"
    echo "== $arch-bit, $input ($expected), $("$WINE_LOADER" --version);" \
      "load average $(cut -d' ' -f1-3 /proc/loadavg)"
    # Each must unpack the whole archive, or its time says nothing.
    unpacks "$WINE_LOADER" "$sfx" -AUTO "$(winpath "$out")"
    unpacks "$WINE_LOADER" "$za" x -y -bd -bso0 -bsp0 "-o$(winpath "$out")" "$(winpath "$zip")"
    # The runs alternate (one of each, then again), so that a change in the machine's load
    # while they last falls on both programs alike; each run starts from an empty output
    # folder. The processor time is the program's own processes', not the Wine server's.
    times="$work/wine$arch-$input.times"
    : >"$times"
    for _ in $(seq "$runs"); do
      for name in self-extractor 7za.exe; do
        rm -rf "$out" && mkdir -p "$out"
        if [ "$name" = self-extractor ]; then
          run=("$WINE_LOADER" "$sfx" -AUTO "$(winpath "$out")")
        else
          run=("$WINE_LOADER" "$za" x -y -bd -bso0 -bsp0 "-o$(winpath "$out")" "$(winpath "$zip")")
        fi
        started=$(date +%s.%N)
        /usr/bin/time -f "%U %S" -o "$work/wine.cpu" "${run[@]}" >/dev/null
        echo "$name $(date +%s.%N) $started $(cat "$work/wine.cpu")" >>"$times"
      done
    done
    python3 - "$times" <<'PY'
import statistics, sys
wall, cpu = {}, {}
for line in open(sys.argv[1]):
    name, ended, started, user, system = line.split()
    wall.setdefault(name, []).append(float(ended) - float(started))
    cpu.setdefault(name, []).append(float(user) + float(system))
for name in wall:
    print(f"{name}: wall median {statistics.median(wall[name]):.2f} s (runs "
          + " ".join(f"{t:.2f}" for t in wall[name])
          + f"), processor median {statistics.median(cpu[name]):.2f} s")
ours, theirs = statistics.median(wall["self-extractor"]), statistics.median(wall["7za.exe"])
ours_cpu, theirs_cpu = statistics.median(cpu["self-extractor"]), statistics.median(cpu["7za.exe"])
print(f"the self-extractor takes {ours / theirs:.2f}x the wall time and "
      f"{ours_cpu / theirs_cpu:.2f}x the processor time of 7za.exe x")
PY
  done
  wineserver -k
  server_up=""
  rm -rf "$out"
  exec {lock}>&-
done
