// Memory, counted block by block, so that tests can tell what a run allocates and whether it
// gives everything back, and an allocation that fails when a test asks.
#include <stdlib.h>
#include "platform/platform.h"
#include "tests/host_machine/host_script.h"

namespace {
HostMemory memory;
long failAllocation;   // the allocation count at which SysAlloc fails; 0: none fails
}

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
