// The Deflate decoder over arbitrary bytes. Whatever they hold, Inflate must end with 0, 1 or 2
// without a crash, a sanitizer report, a hang or a write past the output's limit. The first
// byte chooses the path: bit 0 takes the rest from a file through the byte source (refills of
// 2048 bytes, output through the stage to a file), else from memory into a block of exactly
// the limit's size (bits 1 to 4 choose it), so that any write past it is caught.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/sfx.h"
#include "decode/decode.h"
#include "extract/extract.h"

namespace {

std::string folder, inputPath, outputPath;

void PrepareOnce() {
  char pattern[] = "/tmp/inflate-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) abort();
  folder = pattern;
  inputPath = folder + "/input";
  outputPath = folder + "/output";
  BuildCrcTable();
  InflateWindow = static_cast<unsigned char*>(SysAlloc(kInflateWindowSize));
  Input.buffer = static_cast<unsigned char*>(SysAlloc(kInputBufferSize));
  Stage.StageBuffer = static_cast<unsigned char*>(SysAlloc(kStageBufferSize));
  atexit([] {
    unlink(inputPath.c_str());
    unlink(outputPath.c_str());
    rmdir(folder.c_str());
  });
}

void CheckResult(int result) {
  if (result < 0 || result > 2) {
    fprintf(stderr, "Inflate returned %d\n", result);
    abort();
  }
}

void DecodeFromFile(const unsigned char* data, size_t size) {
  FILE* file = fopen(inputPath.c_str(), "wb");
  fwrite(data, 1, size, file);
  fclose(file);
  Context.ArchiveFile = SysOpenRead(inputPath.c_str(), false);
  Context.OutputFile = SysCreateFile(outputPath.c_str());
  Context.Spanned = false;
  Context.CurrentHeader.compressedSize = static_cast<uint32_t>(size);
  AskPassword = false;
  Input.available = 0;
  Stage.StageCount = 0;
  Stage.OutPtr = Stage.StageBuffer;
  CheckResult(Inflate());
  if (Stage.StageCount > kStagePiece) abort();
  SysClose(Context.ArchiveFile);
  SysClose(Context.OutputFile);
  Context.ArchiveFile = Context.OutputFile = 0;
}

void DecodeToMemory(const unsigned char* data, size_t size, unsigned limit) {
  std::vector<unsigned char> block(limit);
  long laid = InflateToMemory(data, static_cast<unsigned>(size), block.data(), limit);
  if (laid < -1 || laid > static_cast<long>(limit)) {
    fprintf(stderr, "InflateToMemory returned %ld for a limit of %u\n", laid, limit);
    abort();
  }
  if (Stage.MemoryMode || Input.current != nullptr) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (inputPath.empty()) PrepareOnce();
  if (size == 0) return 0;
  unsigned choice = data[0];
  if (choice & 1) {
    DecodeFromFile(data + 1, size - 1);
  } else {
    DecodeToMemory(data + 1, size - 1, 1u << (4 + ((choice >> 1) & 15)));
  }
  return 0;
}
