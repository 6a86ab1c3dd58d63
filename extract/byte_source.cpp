// The decoder's input during extraction: the current entry's compressed data, read from the
// archive 2048 bytes at a time and decrypted in place.
#include "base/report.h"
#include "base/state.h"
#include "decode/decode.h"
#include "extract/extract.h"

unsigned char* InputBuffer;

void StartEntryInput(ByteSource* input) {
  input->current = nullptr;
  input->available = 0;   // the entry's first byte comes from a fresh read
  input->refill = FillInput;
}

// A spanned archive's disk file may end inside an entry: the next disk holds the rest. A read
// that came back empty is repeated once on the new disk; bytes that did arrive are used, and the
// next refill reads from the new disk.
static long ContinueOnNextDisk(long got, unsigned wanted) {
  if (!Context.Spanned || got == kIoError) ReadFailure(2);
  SelectDisk(Context.CurrentDisk + 1, Context.SpannedExe);
  if (got == 0) {
    got = SysRead(Context.ArchiveFile, InputBuffer, wanted);
    if (got == kIoError) ReadFailure(2);
  }
  return got;
}

// DataLeft counts down as the entry is read, so the source never reads into the next record
// and, once it reaches 0, reports end without touching the file again.
uint32_t FillInput(ByteSource* input) {
  uint32_t remaining = Context.DataLeft;
  if (remaining == 0) {
    input->available = 0;
    return 0;
  }
  unsigned wanted = remaining < kInputPiece ? remaining : kInputPiece;
  long got = SysRead(Context.ArchiveFile, InputBuffer, wanted);
  if (got != static_cast<long>(wanted)) got = ContinueOnNextDisk(got, wanted);
  Context.DataLeft = remaining - got;
  input->current = InputBuffer;
  if (AskPassword && got != 0) DecryptBuffer(&Context.Keys, InputBuffer, got);
  input->available = got;
  return got;
}
