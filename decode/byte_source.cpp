// The byte source: the current entry's compressed data, read from the archive 2048 bytes at a
// time and decrypted in place, or a caller's block in memory mode.
#include "app/abort.h"
#include "app/sfx.h"
#include "decode/decode.h"
#include "extract/extract.h"

ByteSource Input;

bool NextByte(unsigned char* byte) {
  if (Input.available == 0 && FillInput() == 0) return false;
  *byte = *Input.current++;
  Input.available--;
  return true;
}

// A spanned archive's disk file may end inside an entry: the next disk holds the rest. A read
// that came back empty is repeated once on the new disk; bytes that did arrive are used, and the
// next refill reads from the new disk.
static long ContinueOnNextDisk(long got, unsigned wanted) {
  if (!Context.Spanned || got == kIoError) ReadFailure(2);
  SelectDisk(Context.CurrentDisk + 1, Context.SpannedExe);
  if (got == 0) {
    got = SysRead(Context.ArchiveFile, Input.buffer, wanted);
    if (got == kIoError) ReadFailure(2);
  }
  return got;
}

// The entry's compressed size counts down as it is read, so the source never reads into the
// next record and, once it reaches 0, reports end without touching the file again.
uint32_t FillInput() {
  uint32_t remaining = Context.CurrentHeader.compressedSize;
  if (remaining == 0) {
    Input.available = 0;
    return 0;
  }
  unsigned wanted = remaining < kInputPiece ? remaining : kInputPiece;
  long got = SysRead(Context.ArchiveFile, Input.buffer, wanted);
  if (got != static_cast<long>(wanted)) got = ContinueOnNextDisk(got, wanted);
  Context.CurrentHeader.compressedSize = remaining - got;
  Input.current = Input.buffer;
  if (AskPassword && got != 0) DecryptBuffer(Input.buffer, got);
  Input.available = got;
  return got;
}
