#include "tests/unit/core_fixture.h"

#include <stdlib.h>

#include "base/messages.h"
#include "base/state.h"
#include "decode/decode.h"

ExtractRun TestRun;

template <typename T>
static void AllocateOnce(T** block, unsigned size) {
  if (*block == nullptr) *block = static_cast<T*>(SysAlloc(size));
}

void PrepareCore() {
  if (TestRun.decoder == nullptr) {
    if (!PrepareRun(&TestRun)) abort();
    Process.wideFiles = true;   // as start-up leaves it on Windows NT, the host's own system
  }
  AllocateOnce(&Process.caption, kCaptionSize);
  AllocateOnce(&Process.infoText, kInfoTextSize);
  AllocateOnce(&Process.messageBuffer, kMessageBufferSize);
  if (MessageTable == nullptr && !UnpackResources(TestRun.decoder)) abort();
}
