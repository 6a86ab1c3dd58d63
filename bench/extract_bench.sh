#!/usr/bin/env bash
# Extraction speed: unsfx against Info-ZIP unzip, bsdtar and 7-Zip on the same archive, in one
# run, as medians and ratios. Not a test: run it by hand (see README.md in this folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${SFX_BIN:-$root/build/bin}
work=${BENCH_DIR:-$root/build/bench}
runs=${BENCH_RUNS:-7}
mkdir -p "$work"

if [ ! -f "$work/corpus.zip" ]; then
  rm -rf "$work/corpus"
  mkdir -p "$work/corpus"
  python3 "$root/bench/make_corpus.py" "$work/corpus" "${BENCH_MEGABYTES:-120}"
  (cd "$work/corpus" && zip -q -6 -r "$work/corpus.zip" .)
fi
"$bin/mksfx" "$work/corpus.zip" -o "$work/corpus.exe" >/dev/null

out="$work/out"
hyperfine --warmup 1 --runs "$runs" --export-json "$work/extract.json" \
  --prepare "rm -rf $out && mkdir -p $out" \
  -n unsfx "$bin/unsfx --overwrite $work/corpus.exe $out" \
  -n unzip "unzip -q -o $work/corpus.zip -d $out" \
  -n bsdtar "bsdtar -xf $work/corpus.zip -C $out" \
  -n 7zz "7zz x -y -bd -bso0 -o$out $work/corpus.zip"

python3 - "$work/extract.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
unzip = results["unzip"]["median"]
print(f"{'extractor':10} {'median s':>9} {'vs unzip':>9}")
for name, r in results.items():
    print(f"{name:10} {r['median']:9.3f} {unzip / r['median']:8.2f}x")
PY
