// Puts the process-wide state in the shape start-up leaves it: signatures, CRC table, the
// three extraction buffers, the settings buffers and the unpacked message table.
#pragma once

void PrepareCore();
