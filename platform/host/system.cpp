// Memory and system facts on the host. Blocks are counted, so that tests can tell what a run
// allocates and whether it gives everything back.
#include <stdlib.h>
#include "platform/host/host_script.h"
#include "platform/platform.h"

namespace {
SysVersion version = {4, false};
HostMemory memory;
long failAllocation;   // the allocation count at which SysAlloc fails; 0: none fails
unsigned codePage = 1252;

// Lead bytes of the double-byte code page 932, the one the tests use.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
}

void HostSetVersion(unsigned major, bool win9xFamily) { version = SysVersion{major, win9xFamily}; }

void* SysAlloc(unsigned size) {
  if (failAllocation != 0 && memory.allocations + 1 == failAllocation) {
    failAllocation = 0;
    return nullptr;
  }
  void* block = calloc(1, size == 0 ? 1 : size);
  if (block != nullptr) ++memory.allocations;
  return block;
}

void SysFree(void* block) {
  if (block != nullptr) ++memory.frees;
  free(block);
}

HostMemory HostMemoryCounts() { return memory; }
void HostFailAllocation(long allocation) {
  failAllocation = allocation == 0 ? 0 : memory.allocations + allocation;
}

void HostSetCodePage(unsigned page) { codePage = page; }
unsigned SysAnsiCodePage() { return codePage; }
SysVersion SysGetVersion() { return version; }
void SysSetErrorMode() {}
void SysLimitLibrarySearch() {}
const char* SysCharNext(const char* at) {
  if (*at == 0) return at;
  if (codePage == 932 && IsLeadByte(static_cast<unsigned char>(*at)) && at[1] != 0) return at + 2;
  return at + 1;
}
