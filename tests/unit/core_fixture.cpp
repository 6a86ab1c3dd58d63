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
  if (TestRun.decoder == nullptr && !PrepareRun(&TestRun)) abort();
  AllocateOnce(&SfxCaption, kCaptionSize);
  AllocateOnce(&InfoText, kInfoTextSize);
  AllocateOnce(&MessageBuffer, kMessageBufferSize);
  if (MessageTable == nullptr && !UnpackResources(TestRun.decoder)) abort();
}
