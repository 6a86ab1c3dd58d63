// A run's preparation and release: what every extraction needs before its first record.
#include "decode/decode.h"
#include "extract/run.h"

// The three bytes after the leading 'P' of each signature, in SignatureId order. The leading
// NUL keeps whatever lies before this array from completing a signature with the first tail.
// Not const, and `used` as if read from outside: a constant the compiler could fold into
// four-byte immediates in the code. Placed with the read-only data all the same, so that the
// stub needs no data section.
char SignatureTails[] __attribute__((section(".rdata"), used)) = "\0K\7\10\0K00\0K\5\6\0K\1\2\0K\3\4";

static void AssembleSignatures(ExtractRun* run) {
  const char* tail = SignatureTails + 1;
  for (int id = 0; id < kSignatureCount; ++id, tail += 4) {
    run->signatures[id][0] = 'P';
    for (int i = 0; i < 3; ++i) run->signatures[id][i + 1] = static_cast<unsigned char>(tail[i]);
  }
}

// All of a run's memory, in one block: one call to make it and one to give it back. The decoder
// comes first, so that the block is given back through it.
struct RunMemory {
  InflateState decoder;
  unsigned char input[kInputBufferSize];
  unsigned char stage[kStageBufferSize];
  uint16_t widePath[kWidePathUnits];
  char targetPath[kTargetPathChars + 1];
  char folderPath[kTargetPathChars + 1];
  char storedName[kTargetPathChars + 1];
};

bool PrepareRun(ExtractRun* run) {
  AssembleSignatures(run);
  BuildCrcTable();
  RunMemory* memory = static_cast<RunMemory*>(SysAlloc(sizeof(RunMemory)));
  if (memory == nullptr) return false;
  run->decoder = &memory->decoder;
  run->input = memory->input;
  run->stage.buffer = memory->stage;
  run->widePath = memory->widePath;
  run->targetPath = memory->targetPath;
  run->folderPath = memory->folderPath;
  run->storedName = memory->storedName;
  return true;
}

void ReleaseRun(ExtractRun* run) {
  SysFree(run->decoder);
  run->decoder = nullptr;   // the mark of a released run; PrepareRun sets every pointer again
  if (run->archiveFile != 0) SysClose(run->archiveFile);
  if (run->outputFile != 0) SysClose(run->outputFile);
  run->archiveFile = run->outputFile = 0;
}
