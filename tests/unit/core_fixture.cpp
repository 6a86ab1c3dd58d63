#include "tests/unit/core_fixture.h"

#include "app/sfx.h"
#include "decode/decode.h"
#include "extract/extract.h"

void PrepareCore() {
  if (MessageTable != nullptr) return;
  AssembleSignatures();
  BuildCrcTable();
  InflateWindow = static_cast<unsigned char*>(SysAlloc(kInflateWindowSize));
  Input.buffer = static_cast<unsigned char*>(SysAlloc(kInputBufferSize));
  Stage.StageBuffer = static_cast<unsigned char*>(SysAlloc(kStageBufferSize));
  SfxCaption = static_cast<char*>(SysAlloc(kCaptionSize));
  InfoText = static_cast<char*>(SysAlloc(kInfoTextSize));
  MessageBuffer = static_cast<char*>(SysAlloc(kMessageBufferSize));
  UnpackResources();
}
