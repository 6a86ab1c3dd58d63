#!/usr/bin/env bash
# Runs a 32-bit fuzzer where this machine runs 32-bit programs natively. Where it does not (the
# kernel refuses them or hands them to an emulator, or their loader is missing), or where the
# fuzzer could not be built, it says why in a `SKIP [NAME]: ...` line and ends with status 77,
# which ctest shows as skipped.
#
#   run_32bit.sh NAME FUZZER ARGUMENTS...   the fuzzer's own arguments follow its path
#   run_32bit.sh NAME --skip REASON         the build found it cannot make the fuzzer
set -u
name=$1 fuzzer=$2
shift 2

skip() {
  printf 'SKIP [%s]: %s\n' "$name" "$1"
  exit 77
}

[ "$fuzzer" = --skip ] && skip "$1"
if [ ! -x "$fuzzer" ]; then
  printf '%s: the fuzzer %s was not built\n' "$name" "$fuzzer" >&2
  exit 1
fi

# A binfmt_misc handler would run them emulated, many times slower, and the sanitizers'
# memory layout on unsure ground.
. "$(dirname "$0")/../i386_binfmt.sh"
if handler=$(i386_binfmt_handler); then
  skip "this machine runs 32-bit programs only through the system's emulator $handler"
fi

# Starting it decides: the shell answers 126 when the kernel will not execute the file and 127
# when its loader is missing. Any other failure here is the fuzzer's own and fails the test.
problem=$("$fuzzer" -help=1 2>&1 >/dev/null)
status=$?
case $status in
  0) ;;
  126 | 127) skip "this machine does not run 32-bit programs: ${problem:-status $status}" ;;
  *) printf '%s\n%s: the fuzzer failed to start (status %d)\n' "$problem" "$name" "$status" >&2
     exit 1 ;;
esac

# libFuzzer ends with 77 when it finds a fault; that must show as a failure, not as a skip.
"$fuzzer" "$@"
status=$?
[ "$status" -eq 77 ] && status=1
exit "$status"
