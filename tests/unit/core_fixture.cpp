#include "tests/unit/core_fixture.h"

#include <stdlib.h>

#include "base/messages.h"
#include "base/state.h"
#include "decode/decode.h"
#include "extract/extract.h"

template <typename T>
static void AllocateOnce(T** block, unsigned size) {
  if (*block == nullptr) *block = static_cast<T*>(SysAlloc(size));
}

void PrepareCore() {
  AssembleSignatures();
  BuildCrcTable();
  AllocateOnce(&Decoder, sizeof(InflateState));
  AllocateOnce(&InputBuffer, kInputBufferSize);
  AllocateOnce(&Stage.StageBuffer, kStageBufferSize);
  AllocateOnce(&SfxCaption, kCaptionSize);
  AllocateOnce(&InfoText, kInfoTextSize);
  AllocateOnce(&MessageBuffer, kMessageBufferSize);
  if (MessageTable == nullptr && !UnpackResources()) abort();
}
