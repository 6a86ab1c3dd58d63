#!/usr/bin/env bash
# Both tools follow the conventions scripts rely on: --help and --version on standard output
# with exit status 0, mistakes on the command line with status 2 and a message on standard
# error that names the tool, and no escape sequences (colour or other) in anything they write.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$SFX_BUILD/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $SFX_BUILD/CMakeCache.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

# expect STATUS STDOUT STDERR TOOL ARGUMENTS...: STDOUT and STDERR are patterns (grep -E) for the
# first line of each stream, or "-" for a stream that must stay empty.
expect() {
  local status=$1 out=$2 err=$3 tool=$4 actual=0
  shift 4
  "$SFX_BIN/$tool" "$@" >out.txt 2>err.txt </dev/null || actual=$?
  local problem=""
  [ "$actual" -eq "$status" ] || problem+=" exit status $actual, not $status;"
  for stream in out err; do
    local pattern=${!stream} file=$stream.txt
    if [ "$pattern" = - ]; then
      [ ! -s "$file" ] || problem+=" std$stream is not empty;"
    elif ! head -n 1 "$file" | grep -qE -- "$pattern"; then
      problem+=" std$stream does not start with /$pattern/;"
    fi
    ! grep -q $'\e' "$file" || problem+=" std$stream holds an escape sequence;"
  done
  if [ -n "$problem" ]; then
    echo "FAIL: $tool $*:$problem" >&2
    sed 's/^/  | /' out.txt err.txt >&2
    failures=$((failures + 1))
  fi
}

for tool in mksfx unsfx; do
  expect 0 "^Usage: $tool " - $tool --help
  expect 0 "^Usage: $tool " - $tool -h
  expect 0 "^$tool \\(Tarnix Self-Extractor\\) ${version//./\\.}\$" - $tool --version
  expect 2 - "^$tool: unknown option '?--frobnicate" $tool --frobnicate
  expect 2 - "^$tool: the option --password-file needs a value" $tool --password-file
done
expect 2 - "^mksfx: no input given" mksfx
expect 2 - "^mksfx: --threads takes a number" mksfx --threads=x in -o out.exe
expect 2 - "^mksfx: the option --overwrite takes no value" mksfx --overwrite=yes in -o out.exe
expect 2 - "^mksfx: --json goes with --check" mksfx --json in -o out.exe
expect 2 - "^mksfx: --sign-password-file and --timestamp go with --sign-pkcs12" mksfx --timestamp http://t in -o out.exe
expect 2 - "^mksfx: --sign-pkcs12 signs one file" mksfx --sign-pkcs12 a.p12 --span 1.44M in -o out.exe
expect 1 - "^mksfx: cannot open 'missing.exe'" mksfx --check missing.exe
# --json goes before the file or after it, as the guide and the man page give it.
printf 'MZ' >not-one.exe
expect 1 '^\{$' "^mksfx: not-one.exe: failed: configuration record" mksfx --check --json not-one.exe
expect 1 '^\{$' "^mksfx: not-one.exe: failed: configuration record" mksfx --check not-one.exe --json
expect 2 - "^mksfx: --check needs the self-extractor to check" mksfx --check --json
expect 2 - "^mksfx: --check takes only the self-extractor to check" mksfx --check a.exe b.exe
expect 2 - "^unsfx: give the self-extractor and the folder" unsfx
expect 2 - "^unsfx: cannot open 'missing.exe'" unsfx missing.exe folder

[ "$failures" -eq 0 ] || fail "$failures of the command lines above broke the conventions"
echo "mksfx and unsfx $version keep the command-line conventions"
