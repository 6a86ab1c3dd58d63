#!/usr/bin/env bash
# Building speed and size: mksfx FOLDER against Info-ZIP's `zip -9 -r` on the benchmark folder,
# in one run, as medians and ratios. Not a test: run it by hand (see README.md in this folder)
# after bench/extract_bench.sh has made the folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${SFX_BIN:-$root/build/bin}
work=${BENCH_DIR:-$root/build/bench}
runs=${BENCH_RUNS:-3}

if [ ! -d "$work/corpus" ]; then
  echo "no $work/corpus: run bench/extract_bench.sh first, which makes it" >&2
  exit 1
fi
sfx="$work/build.exe" zip9="$work/build-9.zip"
# zip adds to an archive that is there; mksfx replaces its output whole.
hyperfine --runs "$runs" --export-json "$work/build.json" \
  --prepare "rm -f $zip9" \
  -n "mksfx" "$bin/mksfx $work/corpus -o $sfx" \
  -n "zip -9" "cd $work/corpus && zip -q -9 -r $zip9 ."

python3 - "$work/build.json" "$sfx" "$zip9" "$bin/sfxstub.exe" <<'PY'
import json, os, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
sfx, zip9, stub = (os.path.getsize(path) for path in sys.argv[2:5])
ours, theirs = results["mksfx"], results["zip -9"]
print(f"mksfx {ours:.2f} s, {sfx} bytes; zip -9 -r {theirs:.2f} s, {zip9} bytes (+ stub {stub})")
print(f"mksfx takes {ours / theirs:.2f}x the time of zip -9 -r; its output is "
      f"{sfx / (zip9 + stub):.4f}x the size of zip -9's archive plus the stub")
PY
