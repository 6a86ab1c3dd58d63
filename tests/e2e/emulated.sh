#!/usr/bin/env bash
# emulated.sh EMULATOR COMMAND [ARGS...]: runs COMMAND where every 32-bit x86 Linux program
# runs through EMULATOR (a static qemu-i386 in user mode), for machines whose kernel refuses
# them. Called as the first program of a new user and mount namespace (see
# enter_emulation in lib.sh): since Linux 6.7 such a namespace may mount a binfmt_misc of its
# own, so the handler registered here is seen by this process tree alone and disappears with
# it. Wine's 32-bit loader and every Windows process it starts then run emulated, while
# wineserver, Xvfb and the shell stay native 64-bit programs.
set -euo pipefail

emulator=$1
shift
mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
# The ELF header of a 32-bit little-endian x86 program (e_ident, e_type 2 or 3, e_machine 3),
# whatever its OS ABI byte. F opens the emulator now, so the namespace need not see its path;
# P passes the program's own argv[0] on, which Wine's loader reads.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
printf ':tarnix-i386:M::%s:%s:%s:FP\n' "$magic" "$mask" "$emulator" >/proc/sys/fs/binfmt_misc/register
exec "$@"
