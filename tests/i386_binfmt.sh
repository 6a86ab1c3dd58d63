# Sourced by the end-to-end and fuzz runners. `i386_binfmt_handler` prints the program the
# kernel hands i386 programs to, when an enabled binfmt_misc entry takes them: such an entry is
# asked before the kernel's own loader, so 32-bit programs then run emulated, not natively.
# It fails when none does. BINFMT_MISC_DIR stands in for /proc/sys/fs/binfmt_misc in tests.
i386_binfmt_handler() {
  local entry
  for entry in "${BINFMT_MISC_DIR:-/proc/sys/fs/binfmt_misc}"/*; do
    [ "$(head -n 1 "$entry" 2>/dev/null)" = enabled ] || continue
    # An i386 ELF header: class 1, little-endian, e_machine 3 at bytes 18 and 19.
    awk '/^magic / && substr($2, 1, 12) == "7f454c460101" && substr($2, 37, 4) == "0300" { found = 1 }
      /^interpreter / { interpreter = $2 }
      END { if (found) printf "%s", interpreter; exit !found }' "$entry" && return 0
  done
  return 1
}
