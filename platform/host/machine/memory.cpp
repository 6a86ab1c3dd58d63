// Memory on the host: the C library's, zero-filled as the core expects.
#include <stdlib.h>
#include "platform/platform.h"

void* SysAlloc(unsigned size) { return calloc(1, size == 0 ? 1 : size); }

void SysFree(void* block) { free(block); }
