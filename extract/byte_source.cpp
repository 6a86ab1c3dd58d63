// The decoder's input during extraction: the current entry's compressed data, read from the
// archive 2048 bytes at a time and decrypted in place.
#include "base/report.h"
#include "decode/decode.h"
#include "extract/extract.h"

void StartEntryInput(ExtractRun* run, ByteSource* input) {
  input->current = nullptr;
  input->available = 0;   // the entry's first byte comes from a fresh read
  input->refill = FillInput;
  input->owner = run;
}

// A spanned archive's disk file may end inside an entry: the next disk holds the rest. A read
// that came back empty is repeated once on the new disk; bytes that did arrive are used, and the
// next refill reads from the new disk.
static long ContinueOnNextDisk(ExtractRun* run, long got, unsigned wanted) {
  if (!run->spanned || got == kIoError) ReadFailure(kReadEntryData);
  SelectDisk(run, int16_t(run->currentDisk + 1), run->spannedExe);
  if (got == 0) {
    got = SysRead(run->archiveFile, run->input, wanted);
    if (got == kIoError) ReadFailure(kReadEntryData);
  }
  return got;
}

// dataLeft counts down as the entry is read, so the source never reads into the next record
// and, once it reaches 0, reports end without touching the file again.
uint32_t FillInput(ByteSource* input) {
  ExtractRun* run = static_cast<ExtractRun*>(input->owner);
  uint32_t remaining = run->dataLeft;
  if (remaining == 0) {
    input->available = 0;
    return 0;
  }
  unsigned wanted = remaining < kInputPiece ? remaining : kInputPiece;
  long got = SysRead(run->archiveFile, run->input, wanted);
  if (got != static_cast<long>(wanted)) got = ContinueOnNextDisk(run, got, wanted);
  run->dataLeft = remaining - got;
  input->current = run->input;
  if (run->encrypted && got != 0) DecryptBuffer(&run->keys, run->input, got);
  input->available = got;
  return got;
}
