// A disk that fills up: writes put down what the test allows in all, then come up short.
#include "platform/host/machine.h"
#include "platform/platform.h"
#include "tests/host_machine/host_script.h"

namespace {
long writeAllowance = -1;   // bytes the disk still takes; -1: no limit
}

void HostLimitWrites(long bytes) { writeAllowance = bytes; }

long WriteThrough(int descriptor, const unsigned char* from, unsigned count) {
  unsigned allowed = count;
  if (writeAllowance >= 0 && long(allowed) > writeAllowance) allowed = unsigned(writeAllowance);
  const unsigned done = WriteWhileTaken(descriptor, from, allowed);
  if (writeAllowance >= 0) writeAllowance -= long(done);
  return done == 0 && count != 0 ? kIoError : long(done);
}
