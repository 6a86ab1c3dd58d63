// Settings of a Windows process that have no counterpart on the host: there is no critical-error
// box to turn off, and no library search for the core to limit.
#include "platform/platform.h"

void SysSetErrorMode() {}
void SysLimitLibrarySearch() {}
