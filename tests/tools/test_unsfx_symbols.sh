#!/usr/bin/env bash
# unsfx ships no test doubles: neither the built program nor the installed one holds a name
# that the tests' script declares (its machine in tests/host_machine/, its user interface in
# tests/script/), which only the unit tests and fuzzers link.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every name the script's headers declare, read from their code, not their comments.
scripted=$(cat "$SFX_ROOT"/tests/host_machine/*.h "$SFX_ROOT"/tests/script/*.h |
  grep -v '^[[:space:]]*//' | grep -oE '\bHost[A-Za-z0-9_]+' | sort -u)
for name in HostSetVersion HostLimitWrites HostMapDrive HostQueueAnswer; do
  grep -qx "$name" <<<"$scripted" || fail "no $name read from the script's headers"
done

# check PROGRAM: nm reads its symbols, the real host layer's among them, and none is scripted.
check() {
  local program=$1 symbols found
  symbols=$(nm -C "$program") || fail "nm cannot read $program"
  for real in SysCreateFile HostSetDrive; do
    grep -qw "$real" <<<"$symbols" || fail "$program shows no $real: stripped, or not over the host layer?"
  done
  found=$(grep -owF -f <(printf '%s\n' "$scripted") <<<"$symbols" | sort -u | tr '\n' ' ') || true
  [ -z "$found" ] || fail "$program holds the tests' script: $found"
}

check "$SFX_BIN/unsfx"
cmake --install "$SFX_BUILD" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
check "$work/prefix/bin/unsfx"
echo "unsfx, built and installed, holds none of the $(wc -l <<<"$scripted") names of the tests' script"
