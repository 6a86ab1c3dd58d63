// The process-wide start-up state and the configuration record.
#include "base/state.h"

// The builder finds this record by its magic and patches it; the stub's own build stores the
// entry point at offset 54. Offset 44 holds 8 as the builder expects. The stub never writes it,
// so it lives with the read-only data: a section of its own would cost the file 512 bytes.
// `used` tells the compiler that something outside the code reads and writes it, so that even
// an optimiser seeing the whole program never takes the initial values as the values.
SfxConfig Config __attribute__((section(".rdata"), used)) = {
    {'K', 'V', 'Q', 0x01, 's', 'f', 'x', 0x02}, 0, 0, 0, 0, 0, 0, {}, {}, 0, 8, {}, 0, 0};

ProcessState Process;
