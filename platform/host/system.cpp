// Memory and system facts on the host.
#include <stdlib.h>
#include "platform/host/host_script.h"
#include "platform/platform.h"

namespace {
SysVersion version = {4, false};
}

void HostSetVersion(unsigned major, bool win9xFamily) { version = SysVersion{major, win9xFamily}; }

void* SysAlloc(unsigned size) { return calloc(1, size == 0 ? 1 : size); }
void SysFree(void* block) { free(block); }

unsigned SysAnsiCodePage() { return 1252; }
SysVersion SysGetVersion() { return version; }
void SysSetErrorMode() {}
void SysOemToAnsi(char*, unsigned) {}   // the host keeps texts as they are
const char* SysCharNext(const char* at) { return *at != 0 ? at + 1 : at; }
