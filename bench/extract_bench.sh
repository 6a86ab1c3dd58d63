#!/usr/bin/env bash
# Extraction speed and peak memory: unsfx against Info-ZIP unzip, bsdtar and 7-Zip on the same
# archive, in one run, as medians and ratios. Not a test: run it by hand (see README.md in this
# folder).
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
names=(unsfx unzip bsdtar 7zz)
commands=(
  "$bin/unsfx --overwrite $work/corpus.exe $out"
  "unzip -q -o $work/corpus.zip -d $out"
  "bsdtar -xf $work/corpus.zip -C $out"
  "7zz x -y -bd -bso0 -o$out $work/corpus.zip"
)
timed=()
for i in "${!names[@]}"; do timed+=(-n "${names[$i]}" "${commands[$i]}"); done
hyperfine --warmup 1 --runs "$runs" --export-json "$work/extract.json" \
  --prepare "rm -rf $out && mkdir -p $out" "${timed[@]}"

# Peak memory (maximum resident set size) of each extractor, from GNU time, over three runs
# into an empty folder; hyperfine does not measure it.
rss="$work/extract-rss.txt"
: >"$rss"
for i in "${!names[@]}"; do
  for _ in 1 2 3; do
    rm -rf "$out" && mkdir -p "$out"
    /usr/bin/time -f "${names[$i]} %M" -a -o "$rss" sh -c "exec ${commands[$i]}" >/dev/null
  done
done
rm -rf "$out"

python3 - "$work/extract.json" "$rss" <<'PY'
import json, statistics, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
peaks = {}
for line in open(sys.argv[2]):
    name, kilobytes = line.split()
    peaks.setdefault(name, []).append(int(kilobytes))
rss = {name: statistics.median(values) / 1024 for name, values in peaks.items()}
ours, our_rss = results["unsfx"], rss["unsfx"]
print(f"{'extractor':10} {'median s':>9} {'unsfx/this':>11} {'max RSS MB':>11} {'unsfx/this':>11}")
for name, median in results.items():
    print(f"{name:10} {median:9.3f} {ours / median:10.2f}x {rss[name]:11.1f} {our_rss / rss[name]:10.2f}x")
fastest = min((n for n in results if n != "unsfx"), key=results.get)
print(f"unsfx takes {ours / results[fastest]:.2f}x the time of the fastest other ({fastest}), "
      f"with {our_rss / rss['bsdtar']:.2f}x the peak memory of bsdtar")
PY
