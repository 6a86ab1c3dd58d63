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

bool PrepareRun(ExtractRun* run) {
  AssembleSignatures(run);
  BuildCrcTable();
  run->decoder = static_cast<InflateState*>(SysAlloc(sizeof(InflateState)));
  run->input = static_cast<unsigned char*>(SysAlloc(kInputBufferSize));
  run->stage.buffer = static_cast<unsigned char*>(SysAlloc(kStageBufferSize));
  char* paths = static_cast<char*>(SysAlloc(3 * (kTargetPathChars + 1) + 2 * kWidePathUnits));
  run->targetPath = paths;
  if (paths != nullptr) {
    run->folderPath = paths + kTargetPathChars + 1;
    run->storedName = paths + 2 * (kTargetPathChars + 1);
    run->widePath = reinterpret_cast<uint16_t*>(paths + 3 * (kTargetPathChars + 1));
  }
  return run->decoder != nullptr && run->input != nullptr && run->stage.buffer != nullptr && paths != nullptr;
}

void ReleaseRun(ExtractRun* run) {
  SysFree(run->decoder);
  SysFree(run->input);
  SysFree(run->stage.buffer);
  SysFree(run->targetPath);
  run->targetPath = run->folderPath = run->storedName = nullptr;
  run->widePath = nullptr;
  run->decoder = nullptr;
  run->input = run->stage.buffer = nullptr;
  if (run->archiveFile != 0) SysClose(run->archiveFile);
  if (run->outputFile != 0) SysClose(run->outputFile);
  run->archiveFile = run->outputFile = 0;
}
