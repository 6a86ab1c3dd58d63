#!/usr/bin/env bash
# Extraction speed and peak memory: unsfx against Info-ZIP unzip, bsdtar and 7-Zip on the same
# archive, in one run, as medians and ratios, for three inputs: mixed files, many small files
# and one big file. Not a test: run it by hand (see README.md in this folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${SFX_BIN:-$root/build/bin}
work=${BENCH_DIR:-$root/build/bench}
runs=${BENCH_RUNS:-7}
inputs=(${BENCH_INPUTS:-mixed small big})
mkdir -p "$work"

# make_input NAME: the input's folder and its ZIP (zip -6), made once and then kept. The mixed
# one keeps its old name, corpus, which the other scripts use.
make_input() {
  local folder="$work/$1" zip="$work/$1.zip"
  [ "$1" = mixed ] && folder="$work/corpus" zip="$work/corpus.zip"
  if [ ! -f "$zip" ]; then
    rm -rf "$folder"
    mkdir -p "$folder"
    case $1 in
      mixed) python3 "$root/bench/make_corpus.py" "$folder" "${BENCH_MEGABYTES:-120}" >&2 ;;
      small) python3 "$root/bench/make_corpus.py" --small "$folder" "${BENCH_SMALL_FILES:-20000}" >&2 ;;
      big) python3 "$root/bench/make_corpus.py" --big "$folder" "${BENCH_BIG_MEGABYTES:-200}" >&2 ;;
    esac
    (cd "$folder" && zip -q -6 -r "$zip" .)
  fi
  echo "$zip"
}

out="$work/out"
for input in "${inputs[@]}"; do
  zip=$(make_input "$input")
  "$bin/mksfx" "$zip" -o "$work/$input.exe" >/dev/null
  names=(unsfx unzip bsdtar 7zz)
  commands=(
    "$bin/unsfx --overwrite $work/$input.exe $out"
    "unzip -q -o $zip -d $out"
    "bsdtar -xf $zip -C $out"
    "7zz x -y -bd -bso0 -o$out $zip"
  )
  timed=()
  for i in "${!names[@]}"; do timed+=(-n "${names[$i]}" "${commands[$i]}"); done
  echo "== $input: $(unzip -Z1 "$zip" | grep -vc '/$') files, $(stat -c %s "$zip") bytes zipped;" \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)"
  hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/extract-$input.json" \
    --prepare "rm -rf $out && mkdir -p $out" "${timed[@]}" >/dev/null

  # Peak memory (maximum resident set size) of each extractor, from GNU time, over three runs
  # into an empty folder; hyperfine does not measure it.
  rss="$work/extract-$input-rss.txt"
  : >"$rss"
  for i in "${!names[@]}"; do
    for _ in 1 2 3; do
      rm -rf "$out" && mkdir -p "$out"
      /usr/bin/time -f "${names[$i]} %M" -a -o "$rss" sh -c "exec ${commands[$i]}" >/dev/null
    done
  done
  rm -rf "$out"

  # Processor time (user + system, the mean of the runs) beside the wall time: a loaded machine
  # stretches wall times, much less the processor time each extractor needs.
  python3 - "$work/extract-$input.json" "$rss" <<'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["results"]
wall = {r["command"]: r["median"] for r in runs}
cpu = {r["command"]: r["user"] + r["system"] for r in runs}
peaks = {}
for line in open(sys.argv[2]):
    name, kilobytes = line.split()
    peaks.setdefault(name, []).append(int(kilobytes))
rss = {name: statistics.median(values) / 1024 for name, values in peaks.items()}
print(f"{'extractor':10} {'wall s':>8} {'unsfx/this':>10} {'CPU s':>8} {'unsfx/this':>10} "
      f"{'max RSS MB':>10} {'unsfx/this':>10}")
for name in wall:
    print(f"{name:10} {wall[name]:8.3f} {wall['unsfx'] / wall[name]:9.2f}x {cpu[name]:8.3f} "
          f"{cpu['unsfx'] / cpu[name]:9.2f}x {rss[name]:10.1f} {rss['unsfx'] / rss[name]:9.2f}x")
PY
done
