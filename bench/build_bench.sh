#!/usr/bin/env bash
# Building speed and size: mksfx FOLDER against Info-ZIP's `zip -9 -r` on the benchmark folder
# (or BENCH_FOLDER), in one run, as medians and ratios. Not a test: run it by hand (see
# README.md in this folder) after bench/extract_bench.sh has made the folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${SFX_BIN:-$root/build/bin}
work=${BENCH_DIR:-$root/build/bench}
runs=${BENCH_RUNS:-3}

folder=${BENCH_FOLDER:-$work/corpus}
if [ ! -d "$folder" ]; then
  echo "no $folder: run bench/extract_bench.sh first, which makes it" >&2
  exit 1
fi
sfx="$work/build.exe" zip9="$work/build-9.zip"
# zip adds to an archive that is there; mksfx replaces its output whole.
hyperfine --runs "$runs" --export-json "$work/build.json" \
  --prepare "rm -f $zip9" \
  -n "mksfx" "$bin/mksfx $folder -o $sfx" \
  -n "zip -9" "cd $folder && zip -q -9 -r $zip9 ."

python3 - "$work/build.json" "$sfx" "$zip9" "$bin/sfxstub.exe" <<'PY'
import json, os, sys
runs = json.load(open(sys.argv[1]))["results"]
wall = {r["command"]: r["median"] for r in runs}
# Processor time, user + system, the mean of the runs: mksfx compresses on every processor,
# so its wall time says little on a machine whose other processor is busy.
cpu = {r["command"]: r["user"] + r["system"] for r in runs}
sfx, zip9, stub = (os.path.getsize(path) for path in sys.argv[2:5])
for name, size in (("mksfx", f"{sfx} bytes"), ("zip -9", f"{zip9} bytes (+ stub {stub})")):
    print(f"{name}: wall {wall[name]:.2f} s, processor {cpu[name]:.2f} s, {size}")
print(f"mksfx takes {wall['mksfx'] / wall['zip -9']:.2f}x the wall time and "
      f"{cpu['mksfx'] / cpu['zip -9']:.2f}x the processor time of zip -9 -r; its output is "
      f"{sfx / (zip9 + stub):.4f}x the size of zip -9's archive plus the stub")
PY
