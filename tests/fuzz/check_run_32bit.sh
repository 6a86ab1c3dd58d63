#!/usr/bin/env bash
# How run_32bit.sh decides, with stand-in fuzzers: a program the kernel refuses, hands to an
# emulator or whose loader is missing is skipped with the reason, any other failure fails, and
# a fault the fuzzer finds (libFuzzer's status 77) fails rather than showing as skipped.
set -u
runner="$(dirname "$0")/run_32bit.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# elf MACHINE INTERPRETER: a 32-bit executable header for MACHINE that asks for INTERPRETER.
elf() {
  python3 - "$@" <<'PY'
import struct, sys
machine, interpreter = int(sys.argv[1], 0), sys.argv[2].encode() + b"\0"
header = b"\x7fELF\x01\x01\x01" + bytes(9) + struct.pack(
    "<HHIIIIIHHHHHH", 2, machine, 1, 0x08048000, 52, 0, 0, 52, 32, 1, 0, 0, 0)
program = struct.pack("<IIIIIIII", 3, 84, 0, 0, len(interpreter), len(interpreter), 4, 1)
sys.stdout.buffer.write(header + program + interpreter)
PY
}

# script NAME BODY: a stand-in fuzzer written in shell.
script() {
  printf '#!/bin/sh\n%s\n' "$2" >"$work/$1"
  chmod +x "$work/$1"
}

elf 0x9999 /lib/ld-linux.so.2 >"$work/foreign"
elf 3 /nonexistent/ld-linux.so.2 >"$work/no_loader"
chmod +x "$work/foreign" "$work/no_loader"
script clean 'echo "ran with $*"'
script broken '[ "$1" = -help=1 ] && { echo "cannot map its memory" >&2; exit 1; }; exit 0'
script finds_fault '[ "$1" = -help=1 ] && exit 0; echo "deadly signal"; exit 77'

# case STATUS PATTERN ARGUMENTS...: the runner's status and a line of its output.
case_() {
  local expected=$1 pattern=$2 output status
  shift 2
  output=$(bash "$runner" fuzz.stand_in "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$expected" ] || ! grep -q -- "$pattern" <<<"$output"; then
    # Indented, so that its SKIP lines are not taken for this run's own.
    printf 'FAIL: run_32bit.sh %s\n  status %d, expected %d and a line matching "%s"; it printed:\n' \
      "$*" "$status" "$expected" "$pattern"
    sed 's/^/    /' <<<"$output"
    failures=$((failures + 1))
  fi
}

case_ 77 '^SKIP \[fuzz.stand_in\]: no toolchain$' --skip 'no toolchain'
case_ 77 '^SKIP \[fuzz.stand_in\]: this machine does not run 32-bit programs: .*foreign' "$work/foreign" corpus
case_ 77 '^SKIP \[fuzz.stand_in\]: this machine does not run 32-bit programs: .*no_loader' "$work/no_loader" corpus
case_ 0 '^ran with -max_total_time=1 corpus$' "$work/clean" -max_total_time=1 corpus
case_ 1 'cannot map its memory' "$work/broken" corpus
case_ 1 'deadly signal' "$work/finds_fault" corpus
case_ 1 'was not built' "$work/missing" corpus
# An emulator registered for i386 programs, in a stand-in for the kernel's binfmt_misc folder;
# one registered for other programs changes nothing.
mkdir "$work/binfmt"
printf 'enabled\ninterpreter /usr/bin/qemu-arm\nflags: F\noffset 0\nmagic 7f454c4601010100000000000000000002002800\n' \
  >"$work/binfmt/qemu-arm"
BINFMT_MISC_DIR="$work/binfmt" case_ 0 '^ran with corpus$' "$work/clean" corpus
printf 'enabled\ninterpreter /usr/bin/qemu-i386\nflags: F\noffset 0\nmagic 7f454c4601010100000000000000000002000300\n' \
  >"$work/binfmt/qemu-i386"
BINFMT_MISC_DIR="$work/binfmt" case_ 77 "^SKIP \[fuzz.stand_in\]: .*only through the system's emulator /usr/bin/qemu-i386$" "$work/clean" corpus
[ "$failures" -eq 0 ] || exit 1
echo "run_32bit.sh decided every case as expected"
