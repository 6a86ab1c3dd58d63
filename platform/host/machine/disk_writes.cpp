// Writes go down as far as the system takes them.
#include "platform/host/machine.h"
#include "platform/platform.h"

long WriteThrough(int descriptor, const unsigned char* from, unsigned count) {
  const unsigned done = WriteWhileTaken(descriptor, from, count);
  return done == 0 && count != 0 ? kIoError : long(done);
}
